// Turning the cart into a bill: the WhatsApp step after the commit, and the durable save the
// billing screen waits for before it tells the cashier.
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

async function saleApp() {
  const app = await loadApp();
  await app.core.openNew(false, PINS);
  const { createCustomer } = await import('../src/customers/customerService');
  const customer = await createCustomer({ name: 'Asha Rao', phone: '9876543210' });
  const bills = await import('../src/sales/billService');
  return { ...app, customer, bills };
}

describe('after the sale', () => {
  it.each([
    ['asked, with a customer', 1 as const, 'Asha Rao', ['https://wa.me/919876543210']],
    ['not asked', 0 as const, 'Asha Rao', []],
    ['asked for a walk-in sale', 1 as const, '', []],
  ])('WhatsApp receipt %s', async (_, flag, name, opened) => {
    const { customer, bills } = await saleApp();
    const open = vi.fn();
    vi.stubGlobal('window', { open });
    const bill = await bills.createBill([LINE], null, '', 0, 'UPI', 0, name ? customer.id : null, name, null, '', 0, 0, 0, flag);
    expect(open.mock.calls.map(([url]) => String(url).split('?')[0])).toEqual(opened);
    if (opened.length > 0) {
      const text = new URL(String(open.mock.calls[0][0])).searchParams.get('text') ?? '';
      expect(text).toContain(`Bill No: ${bill.bill_number}`);
      expect(text).toContain('Notebook x 2 = ₹180');
      expect(text).toContain(`Points Earned: ${bill.points_earned}`);
    }
  });

  it('a failing WhatsApp step is logged and the sale stands', async () => {
    const { customer, bills } = await saleApp();
    vi.stubGlobal('window', {
      open: () => {
        throw new Error('pop-up refused');
      },
    });
    const log = recordLog();
    const bill = await bills.createBill([LINE], null, '', 0, 'CASH', 500, customer.id, customer.name, null, '', 0, 0, 0, 1);
    expect(bill).toMatchObject({ bill_number: 'BILL-00001', net_amount: 212.4, status: 'COMPLETED' });
    expect(await bills.getBillById(bill.id)).toEqual(bill);
    expect(texts(log, 'warn')).toEqual(['[bills] Non-critical side-effect failed: pop-up refused']);
  });

  it('the durable save resolves once IndexedDB holds the new bill for the next start', async () => {
    const { database } = await loadApp();
    await database.initDatabase(PINS);
    await database.settleSaves();
    const bills = await import('../src/sales/billService');
    const bill = await bills.createBill([LINE], null, '', 0, 'CASH', 0);
    expect(await bills.saveBillDurably()).toBe(true);
    const next = await loadApp();
    expect(await next.database.initDatabase(PINS)).toBe('indexeddb');
    const again = await next.core.callCore<{ bill_number: string } | null>('getBillById', bill.id);
    expect(again?.bill_number).toBe(bill.bill_number);
  });
});
