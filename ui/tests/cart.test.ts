import { describe, expect, it } from 'vitest';
import type { CartLine, CartState } from '../src/sales/cartStore';
import { loadApp, PINS } from './helpers';

const line = (id: number, over: Partial<CartLine> = {}): CartLine => ({
  product_id: id,
  product_name: `Product ${id}`,
  barcode: '',
  barcode_format: 'CODE128',
  image_key: null,
  quantity: 7, // addItem starts every line at 1 whatever it is given
  mrp: 120,
  selling_price: 100,
  purchase_price: 60,
  discount: 0,
  gst_rate: 18,
  stock_quantity: 3,
  ...over,
});

async function freshCart() {
  const { useCartStore } = await import('../src/sales/cartStore');
  return useCartStore;
}

type Step = (s: CartState) => void;

describe('cart lines', () => {
  it.each<[string, Step[], Array<Pick<CartLine, 'product_id' | 'quantity'>>]>([
    ['a new product starts at one unit', [(s) => s.addItem(line(1))], [{ product_id: 1, quantity: 1 }]],
    [
      'adding it again adds a unit',
      [(s) => s.addItem(line(1)), (s) => s.addItem(line(1))],
      [{ product_id: 1, quantity: 2 }],
    ],
    [
      'a line holding the whole stock takes no more',
      [(s) => s.addItem(line(1)), (s) => s.addItem(line(1)), (s) => s.addItem(line(1)), (s) => s.addItem(line(1))],
      [{ product_id: 1, quantity: 3 }],
    ],
    ['a product out of stock is not added', [(s) => s.addItem(line(1, { stock_quantity: 0 }))], []],
    ['a product with negative stock is not added', [(s) => s.addItem(line(1, { stock_quantity: -2 }))], []],
    [
      'lines keep the order products were first added',
      [(s) => s.addItem(line(2)), (s) => s.addItem(line(1)), (s) => s.addItem(line(2))],
      [
        { product_id: 2, quantity: 2 },
        { product_id: 1, quantity: 1 },
      ],
    ],
    [
      'quantity 0 becomes 1',
      [(s) => s.addItem(line(1)), (s) => s.updateQuantity(1, 0)],
      [{ product_id: 1, quantity: 1 }],
    ],
    [
      'a negative quantity becomes 1',
      [(s) => s.addItem(line(1)), (s) => s.updateQuantity(1, -5)],
      [{ product_id: 1, quantity: 1 }],
    ],
    [
      'more than the stock becomes the stock',
      [(s) => s.addItem(line(1)), (s) => s.updateQuantity(1, 50)],
      [{ product_id: 1, quantity: 3 }],
    ],
    [
      'a quantity within the stock is kept',
      [(s) => s.addItem(line(1)), (s) => s.updateQuantity(1, 2)],
      [{ product_id: 1, quantity: 2 }],
    ],
    [
      'an unreadable quantity becomes 1',
      [(s) => s.addItem(line(1)), (s) => s.updateQuantity(1, NaN)],
      [{ product_id: 1, quantity: 1 }],
    ],
    [
      'removing drops only that line',
      [(s) => s.addItem(line(1)), (s) => s.addItem(line(2)), (s) => s.removeItem(1)],
      [{ product_id: 2, quantity: 1 }],
    ],
  ])('%s', async (_, steps, expected) => {
    const cart = await freshCart();
    for (const step of steps) step(cart.getState());
    expect(cart.getState().items.map(({ product_id, quantity }) => ({ product_id, quantity }))).toEqual(expected);
  });

  it.each([
    ['a negative discount becomes 0', -10, 0],
    ['a discount is kept as given', 12.5, 12.5],
  ])('%s', async (_, discount, stored) => {
    const cart = await freshCart();
    cart.getState().addItem(line(1));
    cart.getState().updateDiscount(1, discount);
    expect(cart.getState().items[0].discount).toBe(stored);
  });

  it('the selling price is taken as given, even below zero, and other lines stay as they were', async () => {
    const cart = await freshCart();
    cart.getState().addItem(line(1));
    cart.getState().addItem(line(2));
    cart.getState().updateSellingPrice(1, -4);
    expect(cart.getState().items.map((l) => l.selling_price)).toEqual([-4, 100]);
  });
});

describe('cart totals', () => {
  it('one line: net 180, GST 32.4, gross 240, discount 60, payable 212.4', async () => {
    const cart = await freshCart();
    const s = () => cart.getState();
    s().addItem(line(1, { mrp: 120, selling_price: 100, gst_rate: 18, stock_quantity: 5 }));
    s().updateQuantity(1, 2);
    s().updateDiscount(1, 10);
    expect([
      s().getNetTotal(),
      s().getGstTotal(),
      s().getGrossTotal(),
      s().getTotalDiscount(),
      s().getPayable(),
    ]).toEqual([180, 32.4, 240, 60, 212.4]);
  });

  it.each([
    // [points, customer, coupon, expected points discount, expected payable]
    ['no customer: points are worth nothing', 400, false, 0, 0, 212.4],
    ['points at 0.25 a point', 40, true, 0, 10, 202.4],
    ['points capped at half the net total', 4000, true, 0, 90, 122.4],
    ['coupon and points beyond the bill: payable 0, never negative', 4000, true, 500, 90, 0],
  ])('%s', async (_, points, withCustomer, coupon, pointsDiscount, payable) => {
    const cart = await freshCart();
    const s = () => cart.getState();
    s().addItem(line(1, { stock_quantity: 5 }));
    s().updateQuantity(1, 2);
    s().updateDiscount(1, 10);
    if (withCustomer)
      s().setCustomer({ id: 1, name: 'Asha', phone: '9876543210', tier: 'Bronze', loyalty_points: 9999 });
    s().setPointsRedeemed(points);
    if (coupon) s().setCoupon('SAVE', coupon);
    expect(s().getPointsDiscount()).toBeCloseTo(pointsDiscount, 10);
    expect(s().getCouponDiscount()).toBe(coupon);
    expect(s().getPayable()).toBeCloseTo(payable, 10);
  });

  it('the coupon discount stays as applied when lines change, and clearCoupon removes it', async () => {
    const cart = await freshCart();
    const s = () => cart.getState();
    s().addItem(line(1));
    s().setCoupon('FLAT50', 50);
    s().addItem(line(1));
    expect(s().getCouponDiscount()).toBe(50);
    s().clearCoupon();
    expect([s().couponCode, s().getCouponDiscount()]).toEqual(['', 0]);
  });

  it('choosing another customer resets the points to redeem', async () => {
    const cart = await freshCart();
    const s = () => cart.getState();
    s().setCustomer({ id: 1, name: 'Asha', phone: '1', tier: 'Gold', loyalty_points: 500 });
    s().setPointsRedeemed(200);
    s().setCustomer(null);
    expect(s().pointsRedeemed).toBe(0);
  });
});

describe('points rate and clearing', () => {
  it('loads the rate from the loyalty configuration, and clearCart keeps it while resetting the rest', async () => {
    const { core } = await loadApp();
    await core.openNew(false, PINS);
    await core.callCore('updateLoyaltyConfig', { rupees_per_point: '0.5' });
    const cart = await freshCart();
    const s = () => cart.getState();
    await s().loadRupeesPerPoint();
    expect(s().rupeesPerPoint).toBe(0.5);

    s().addItem(line(1));
    s().setSalesman(3, 'Ravi', 2.5);
    s().setCustomer({ id: 1, name: 'Asha', phone: '1', tier: 'Gold', loyalty_points: 500 });
    s().setCoupon('X', 5);
    s().setPointsRedeemed(20);
    s().setSendWhatsapp(true);
    s().clearCart();

    const {
      items,
      salesmanId,
      salesmanName,
      commissionPct,
      customer,
      couponCode,
      couponDiscount,
      pointsRedeemed,
      sendWhatsapp,
      rupeesPerPoint,
    } = s();
    expect({
      items,
      salesmanId,
      salesmanName,
      commissionPct,
      customer,
      couponCode,
      couponDiscount,
      pointsRedeemed,
      sendWhatsapp,
      rupeesPerPoint,
    }).toEqual({
      items: [],
      salesmanId: null,
      salesmanName: '',
      commissionPct: 0,
      customer: null,
      couponCode: '',
      couponDiscount: 0,
      pointsRedeemed: 0,
      sendWhatsapp: false,
      rupeesPerPoint: 0.5,
    });
  });

  it('keeps the current rate when the configuration cannot be read', async () => {
    await loadApp(); // no database open: the core call fails
    const cart = await freshCart();
    cart.setState({ rupeesPerPoint: 0.7 });
    await expect(cart.getState().loadRupeesPerPoint()).resolves.toBeUndefined();
    expect(cart.getState().rupeesPerPoint).toBe(0.7);
  });
});
