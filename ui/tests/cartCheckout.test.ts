// Turning the cart into a bill: the durable save the billing screen waits for before it tells the
// cashier, and the WhatsApp receipt, which opens only after it.
import { describe, expect, it, vi } from 'vitest';
import type { CartLine } from '../src/sales/cartStore';
import { loadApp, PINS, recordLog, texts } from './helpers';

const LINE: CartLine = {
  product_id: 1,
  product_name: 'Notebook',
  barcode: '',
  barcode_format: 'CODE128',
  image_key: null,
  quantity: 2,
  mrp: 120,
  selling_price: 100,
  purchase_price: 60,
  discount: 10,
  gst_rate: 18,
  stock_quantity: 50,
};

// A database that saves to IndexedDB, a customer, and the till's sale over the real core; the
// printer is left out.
async function saleApp() {
  vi.doMock('../src/sales/printReceipt', () => ({ printReceipt: vi.fn() }));
  const app = await loadApp();
  await app.database.initDatabase(PINS);
  await app.database.settleSaves();
  const { createCustomer } = await import('../src/customers/customerService');
  const customer = await createCustomer({ name: 'Asha Rao', phone: '9876543210' });
  const { cartStore } = await import('../src/sales/cartStore');
  const { completeSale } = await import('../src/sales/billing/completeSale');
  const bills = await import('../src/sales/billService');
  const cart = cartStore.getState();
  cart.clearCart();
  cart.addItem(LINE);
  cart.updateQuantity(LINE.product_id, LINE.quantity);
  return { ...app, customer, cart, completeSale, bills };
}

describe('after the sale', () => {
  it.each([
    ['asked, with a customer', true, true, true, ['https://wa.me/919876543210']],
    ['not asked', false, true, true, []],
    ['asked for a walk-in sale', true, false, true, []],
    ['asked, but the save does not reach storage', true, true, false, []],
  ])('WhatsApp receipt %s', async (_, send, withCustomer, stored, opened) => {
    const { customer, cart, completeSale } = await saleApp();
    if (withCustomer)
      cart.setCustomer({
        id: customer.id,
        name: customer.name,
        phone: customer.phone,
        tier: 'Bronze',
        loyalty_points: 0,
      });
    cart.setSendWhatsapp(send);
    // The page log's connection is already open: every later write must fail, not only new opens.
    if (!stored)
      vi.spyOn(IDBDatabase.prototype, 'transaction').mockImplementation(() => {
        throw new Error('gone');
      });
    const open = vi.fn();
    vi.stubGlobal('window', { open });
    const bill = await completeSale('UPI', '', null);
    expect(bill).not.toBeNull();
    expect(open.mock.calls.map(([url]) => String(url).split('?')[0])).toEqual(opened);
    if (opened.length > 0) {
      const text = new URL(String(open.mock.calls[0][0])).searchParams.get('text') ?? '';
      expect(text).toContain(`Bill No: ${bill?.bill_number}`);
      expect(text).toContain('Notebook x 2 = ₹180');
      expect(text).toContain(`Points Earned: ${bill?.points_earned}`);
    }
  });

  it('a failing WhatsApp step is logged and the sale stands', async () => {
    const { customer, cart, completeSale, bills } = await saleApp();
    cart.setCustomer({
      id: customer.id,
      name: customer.name,
      phone: customer.phone,
      tier: 'Bronze',
      loyalty_points: 0,
    });
    cart.setSendWhatsapp(true);
    vi.stubGlobal('window', {
      open: () => {
        throw new Error('pop-up refused');
      },
    });
    const log = recordLog();
    const bill = await completeSale('CASH', '500', null);
    expect(bill).toMatchObject({ bill_number: 'BILL-00001', net_amount: 212.4, status: 'COMPLETED', send_whatsapp: 1 });
    expect(await bills.getBillById(bill?.id ?? 0)).toEqual(bill);
    expect(texts(log, 'warn')).toEqual(['[bills] Non-critical side-effect failed: pop-up refused']);
  });

  it('the durable save resolves once IndexedDB holds the new bill for the next start', async () => {
    const { database } = await loadApp();
    await database.initDatabase(PINS);
    await database.settleSaves();
    const bills = await import('../src/sales/billService');
    const bill = await bills.createBill({
      lines: [LINE],
      salesmanId: null,
      salesmanName: '',
      commissionPct: 0,
      paymentMode: 'CASH',
      cashReceived: 0,
    });
    expect(await bills.saveBillDurably()).toBe(true);
    const next = await loadApp();
    expect(await next.database.initDatabase(PINS)).toBe('indexeddb');
    const again = await next.core.callCore('getBillById', bill.id);
    expect(again?.bill_number).toBe(bill.bill_number);
  });
});
