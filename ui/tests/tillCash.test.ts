// @vitest-environment jsdom
// Cash at the till: the payable on the screen is the figure the cash is checked against, so a
// cashier who tenders exactly what is shown is never refused, and the change shown is exact.
import { cleanup, render, screen } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CartLine } from '../src/sales/cartStore';

afterEach(cleanup);

const line = (id: number, selling_price: number, quantity: number, gst_rate: number): CartLine => ({
  product_id: id,
  product_name: `Item ${id}`,
  barcode: '',
  barcode_format: 'CODE128',
  image_key: null,
  quantity,
  mrp: selling_price,
  selling_price,
  purchase_price: 1,
  discount: 0,
  gst_rate,
  stock_quantity: 100,
});

async function till(lines: CartLine[], tendered: string) {
  vi.doMock('../src/sales/billService', () => ({
    createBill: vi.fn(async () => ({ id: 1, bill_number: 'BILL-00001', net_amount: 0, points_earned: 0 })),
    saveBillDurably: vi.fn(async () => true),
  }));
  vi.doMock('../src/sales/printReceipt', () => ({ printReceipt: vi.fn() }));
  const { cartStore } = await import('../src/sales/cartStore');
  // A line holds the quantity once it is in the cart.
  for (const l of lines) {
    cartStore.getState().addItem(l);
    cartStore.getState().updateQuantity(l.product_id, l.quantity);
  }
  const { BillSummary } = await import('../src/sales/billing/BillSummary');
  const { completeSale } = await import('../src/sales/billing/completeSale');
  const toasts: string[] = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  const noop = () => {};
  render(
    createElement(BillSummary, {
      paymentMode: 'CASH',
      onPaymentMode: noop,
      cashTendered: tendered,
      onCashTendered: noop,
      generating: false,
      onGenerate: noop,
    }),
  );
  const shown = screen.getByTestId('payable').textContent ?? '';
  const change = document.querySelector('.till-change')?.textContent ?? null;
  return { shown, change, sell: () => completeSale('CASH', tendered, null), toasts };
}

/** The amount as a cashier reads it off the screen and types it in. */
const typed = (shown: string) => shown.replace(/[₹,]/g, '');

describe('cash tendered against the payable on the screen', () => {
  it.each([
    // [case, lines, payable shown]
    ['one line with 18 % GST: 180 + 32.40', [line(1, 90, 2, 18)], '₹212.40'],
    ['a payable with float dust: 3 × 33.10 = 99.30000000000001', [line(1, 33.1, 3, 0)], '₹99.30'],
    ['paise below one half: 3 × 10.01 at 5 % = 31.5315', [line(1, 10.01, 3, 5)], '₹31.53'],
    [
      'several lines: 1,924 and 115.45 GST',
      [line(1, 350, 1, 5), line(2, 1299, 1, 5), line(3, 275, 1, 12)],
      '₹2,039.45',
    ],
  ])('%s', async (_, lines, payable) => {
    const exact = await till(lines, typed(payable));
    expect(exact.shown).toBe(payable);
    expect(exact.change).toBe('Change: ₹0.00');
    expect(await exact.sell()).not.toBeNull();
    cleanup();
    vi.resetModules();

    const paisaShort = Math.round(Number(typed(payable)) * 100 - 1) / 100;
    const short = await till(lines, paisaShort.toFixed(2));
    expect(short.change).toBeNull();
    expect(await short.sell()).toBeNull();
    await vi.waitFor(() => expect(short.toasts).toEqual(['error: Insufficient cash received']));
  });

  it('shows the change to the paisa: 500 for 212.40 gives 287.60', async () => {
    const { change } = await till([line(1, 90, 2, 18)], '500');
    expect(change).toBe('Change: ₹287.60');
  });
});
