// Generating the bill from the till: what the cashier is told, and when, for each way it can go.
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../src/sales/billService', () => ({ createBill: vi.fn(), saveBillDurably: vi.fn() }));
vi.mock('../src/sales/printReceipt', () => ({ printReceipt: vi.fn() }));
vi.mock('../src/shared/toast', async (actual) => ({ ...(await actual<typeof import('../src/shared/toast')>()), showToast: vi.fn() }));
vi.mock('../src/customers/loyaltyService', () => ({ getLoyaltyConfig: vi.fn() }));

const { createBill, saveBillDurably } = await import('../src/sales/billService');
const { printReceipt } = await import('../src/sales/printReceipt');
const { showToast } = await import('../src/shared/toast');
const { cartStore } = await import('../src/sales/cartStore');
const { completeSale } = await import('../src/sales/billing/completeSale');

const BILL = { id: 7, bill_number: 'BILL-00007', net_amount: 212.4, points_earned: 0 };

function fillCart() {
  const cart = cartStore.getState();
  cart.clearCart();
  cart.addItem({
    product_id: 1,
    product_name: 'Tea',
    barcode: '',
    barcode_format: 'CODE128',
    image_key: null,
    quantity: 1,
    mrp: 220,
    selling_price: 200,
    purchase_price: 150,
    discount: 0,
    gst_rate: 6.2,
    stock_quantity: 10,
  });
}

const toasts = () => vi.mocked(showToast).mock.calls.map(([text, kind]) => `${kind}: ${text}`);

beforeEach(() => {
  vi.mocked(createBill).mockReset().mockResolvedValue(BILL as never);
  vi.mocked(saveBillDurably).mockReset().mockResolvedValue(true);
  vi.mocked(printReceipt).mockReset();
  vi.mocked(showToast).mockReset();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  fillCart();
});

describe('generating the bill', () => {
  it('refuses an empty cart and short cash before anything is saved', async () => {
    cartStore.getState().clearCart();
    expect(await completeSale('CASH', '1000', null)).toBeNull();
    fillCart();
    expect(await completeSale('CASH', '212.39', null)).toBeNull();
    expect(toasts()).toEqual(['error: Cart is empty', 'error: Insufficient cash received']);
    expect(createBill).not.toHaveBeenCalled();
  });

  it('tells the cashier and prints only after the durable save, with the tendered amount whatever the mode', async () => {
    const order: string[] = [];
    vi.mocked(saveBillDurably).mockImplementation(async () => (order.push('saved'), true));
    vi.mocked(printReceipt).mockImplementation(() => void order.push('printed'));
    vi.mocked(showToast).mockImplementation((text) => void order.push(text));
    expect(await completeSale('CARD', '500', { id: 3, username: 'Asha', role: 'CASHIER', totp_enrolled: 0 })).toEqual(BILL);
    expect(order).toEqual(['saved', 'printed', 'Bill BILL-00007 saved successfully']);
    const args = vi.mocked(createBill).mock.calls[0];
    expect(args[4]).toBe('CARD');
    expect(args[5]).toBe(500);
    expect(args[8]).toBeNull();
    expect(args[14]).toBe('Asha');
  });

  it.each([
    ['points earned', { points_earned: 212 }, true, false, ['success: You earned 212 points']],
    ['printer failing', {}, true, true, ['info: Bill saved but printer failed', 'success: Bill BILL-00007 saved successfully']],
    ['storage not reached', {}, false, false, ['error: Bill BILL-00007 is recorded but could not be written to storage yet']],
  ])('with %s', async (_, extra, durable, printerFails, expected) => {
    vi.mocked(createBill).mockResolvedValue({ ...BILL, ...extra } as never);
    vi.mocked(saveBillDurably).mockResolvedValue(durable);
    if (printerFails)
      vi.mocked(printReceipt).mockImplementation(() => {
        throw new Error('no printer');
      });
    expect(await completeSale('CASH', '300', null)).not.toBeNull();
    expect(toasts()).toEqual(expected);
    expect(vi.mocked(printReceipt).mock.calls.length).toBe(durable ? 1 : 0);
  });

  it('a failed save says why and leaves the cart as it was', async () => {
    vi.mocked(createBill).mockRejectedValue(new Error('database is locked'));
    expect(await completeSale('UPI', '', null)).toBeNull();
    expect(toasts()).toEqual(['error: Failed to save bill: database is locked']);
    expect(cartStore.getState().items).toHaveLength(1);
    expect(vi.mocked(createBill).mock.calls[0][14]).toBe('SYSTEM');
  });
});
