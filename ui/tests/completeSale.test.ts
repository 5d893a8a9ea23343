// Generating the bill from the till: what the cashier is told, and when, for each way it can go.
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../src/sales/billService', () => ({ createBill: vi.fn(), saveBillDurably: vi.fn() }));
vi.mock('../src/sales/printReceipt', () => ({ printReceipt: vi.fn() }));
vi.mock('../src/shared/toast', async (actual) => ({
  ...(await actual<typeof import('../src/shared/toast')>()),
  showToast: vi.fn(),
  showNotice: vi.fn(),
}));
vi.mock('../src/customers/loyaltyService', () => ({ getLoyaltyConfig: vi.fn(), getCustomerById: vi.fn() }));
vi.mock('../src/sales/whatsappReceipt', () => ({ shareReceiptOnWhatsapp: vi.fn() }));

const { createBill, saveBillDurably } = await import('../src/sales/billService');
const { printReceipt } = await import('../src/sales/printReceipt');
const { getCustomerById } = await import('../src/customers/loyaltyService');
const { shareReceiptOnWhatsapp } = await import('../src/sales/whatsappReceipt');
const { showNotice, showToast } = await import('../src/shared/toast');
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

const CUSTOMER = { id: 5, name: 'Meera', phone: '9000000005', tier: 'Bronze', loyalty_points: 0 };

// Toasts, then the notices that stay until dismissed.
const toasts = () =>
  [...vi.mocked(showToast).mock.calls, ...vi.mocked(showNotice).mock.calls].map(([text, kind]) => `${kind}: ${text}`);

beforeEach(() => {
  vi.mocked(createBill)
    .mockReset()
    .mockResolvedValue(BILL as never);
  vi.mocked(saveBillDurably).mockReset().mockResolvedValue(true);
  vi.mocked(printReceipt).mockReset();
  vi.mocked(showToast).mockReset();
  vi.mocked(showNotice).mockReset();
  vi.mocked(getCustomerById)
    .mockReset()
    .mockResolvedValue({ ...CUSTOMER, phone: '9000000005' } as never);
  vi.mocked(shareReceiptOnWhatsapp).mockReset().mockResolvedValue(undefined);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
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
    expect(await completeSale('CARD', '500', { id: 3, username: 'Asha', role: 'CASHIER', totp_enrolled: 0 })).toEqual(
      BILL,
    );
    expect(order).toEqual(['saved', 'printed', 'Bill BILL-00007 saved successfully']);
    expect(vi.mocked(createBill).mock.calls[0][0]).toMatchObject({
      paymentMode: 'CARD',
      cashReceived: 500,
      couponId: null,
      customerId: null,
      sendWhatsapp: false,
      actingUser: 'Asha',
    });
  });

  it('sends the cart as one sale record, every amount under its own name', async () => {
    const cart = cartStore.getState();
    cart.setSalesman(4, 'Sam', 2.5);
    cart.setCustomer(CUSTOMER);
    cart.setCoupon('SAVE10', 10);
    cart.setPointsRedeemed(40);
    cart.setSendWhatsapp(true);
    await completeSale('UPI', '', null);
    const sale = vi.mocked(createBill).mock.calls[0][0];
    expect(sale).toEqual({
      lines: cartStore.getState().items,
      salesmanId: 4,
      salesmanName: 'Sam',
      commissionPct: 2.5,
      paymentMode: 'UPI',
      cashReceived: 0,
      customerId: 5,
      customerName: 'Meera',
      couponId: null,
      couponCode: 'SAVE10',
      couponDiscount: 10,
      pointsRedeemed: 40,
      pointsDiscount: cartStore.getState().getPointsDiscount(),
      sendWhatsapp: true,
      actingUser: 'SYSTEM',
    });
    expect(sale.pointsDiscount).toBeGreaterThan(0);
  });

  it.each([
    ['points earned', { points_earned: 212 }, true, false, ['success: You earned 212 points']],
    [
      'printer failing',
      {},
      true,
      true,
      ['info: Bill saved but printer failed', 'success: Bill BILL-00007 saved successfully'],
    ],
    [
      'storage not reached',
      {},
      false,
      false,
      ['error: Bill BILL-00007 is recorded but could not be written to storage yet'],
    ],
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
    expect(vi.mocked(createBill).mock.calls[0][0].actingUser).toBe('SYSTEM');
    expect(shareReceiptOnWhatsapp).not.toHaveBeenCalled();
  });
});

describe('the WhatsApp receipt', () => {
  const withCustomer = (send: boolean, customer = CUSTOMER) => {
    cartStore.getState().setCustomer(customer);
    cartStore.getState().setSendWhatsapp(send);
  };

  it('opens only after the durable save, to the phone of the customer on the bill', async () => {
    withCustomer(true);
    const order: string[] = [];
    vi.mocked(saveBillDurably).mockImplementation(async () => (order.push('saved'), true));
    vi.mocked(shareReceiptOnWhatsapp).mockImplementation(async () => void order.push('whatsapp'));
    vi.mocked(getCustomerById).mockResolvedValue({ ...CUSTOMER, phone: '9111111111' } as never);
    const lines = cartStore.getState().items;
    await completeSale('CASH', '300', null);
    expect(order).toEqual(['saved', 'whatsapp']);
    expect(getCustomerById).toHaveBeenCalledWith(5);
    expect(shareReceiptOnWhatsapp).toHaveBeenCalledWith('sale', BILL, lines, '9111111111', 0);
  });

  it.each([
    ['the durable save failing', true, CUSTOMER, false],
    ['not asked for', false, CUSTOMER, true],
    ['a customer without a name', true, { ...CUSTOMER, name: '' }, true],
  ])('is not sent with %s', async (_, send, customer, durable) => {
    withCustomer(send, customer);
    vi.mocked(saveBillDurably).mockResolvedValue(durable);
    expect(await completeSale('CASH', '300', null)).toEqual(BILL);
    expect(shareReceiptOnWhatsapp).not.toHaveBeenCalled();
  });

  it('failing, is logged and leaves the sale acknowledged', async () => {
    withCustomer(true);
    vi.mocked(shareReceiptOnWhatsapp).mockRejectedValue(new Error('popup blocked'));
    expect(await completeSale('CASH', '300', null)).toEqual(BILL);
    expect(toasts()).toEqual(['success: Bill BILL-00007 saved successfully']);
    expect(console.warn).toHaveBeenCalledWith('[bills] Non-critical side-effect failed:', new Error('popup blocked'));
  });
});
