// Seeded random carts: what the cart shows the cashier is what the core stores on the bill.
import { describe, expect, it } from 'vitest';
import type { CartLine } from '../src/sales/cartStore';
import { loadApp, PINS } from './helpers';

/** mulberry32: small, seedable, good enough to spread test cases. */
function random(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (lo: number, hi: number) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: <T>(list: readonly T[]) => list[Math.floor(next() * list.length)],
    paise: (lo: number, hi: number) => Math.round((lo + next() * (hi - lo)) * 100) / 100,
    chance: (p: number) => next() < p,
  };
}

const GST_RATES = [0, 5, 12, 18, 28] as const;
const CASES = 60;
const PAISA = 0.005;

describe('cart totals against the stored bill', () => {
  it(`${CASES} seeded carts with discounts, GST rates, coupons and points agree to the paisa`, async () => {
    const { core } = await loadApp();
    await core.openNew(false, PINS);
    const { useCartStore } = await import('../src/sales/cartStore');
    const bills = await import('../src/sales/billService');
    const { addProduct, getAllProducts } = await import('../src/inventory/productService');
    const { createCustomer } = await import('../src/customers/customerService');
    const { addCoupon } = await import('../src/customers/couponService');
    const { updateLoyaltyConfig } = await import('../src/customers/loyaltyService');

    const r = random(20240305);
    for (let i = 1; i <= 12; i++) {
      const mrp = r.paise(5, 2500);
      await addProduct({
        name: `Product ${i}`,
        short_name: '',
        category: 'General',
        sub_category: '',
        purchase_price: r.paise(1, mrp),
        mrp,
        selling_price: r.paise(mrp * 0.6, mrp),
        stock_quantity: 10_000,
        reorder_point: 5,
        uom: 'PCS',
        hsn_code: '',
        gst_rate: r.pick(GST_RATES),
        company: '',
        brand: '',
        is_quick_add: 0,
      });
    }
    const products = await getAllProducts();
    const customers = [];
    for (let i = 1; i <= 4; i++)
      customers.push(await createCustomer({ name: `Customer ${i}`, phone: `90000000${10 + i}` }));
    await addCoupon({ code: 'FLAT75', type: 'FLAT', value: 75, usage_limit: 1000 });

    // The seed must reach the cases worth comparing.
    const seen = { capped: 0, points: 0, coupon: 0, zero: 0, priceEdited: 0 };
    for (let n = 0; n < CASES; n++) {
      const cart = useCartStore.getState;
      cart().clearCart();
      await updateLoyaltyConfig({ rupees_per_point: r.pick([0.1, 0.25, 0.5, 1, 2]) });
      await cart().loadRupeesPerPoint();

      for (let k = r.int(1, 6); k > 0; k--) {
        const p = r.pick(products);
        cart().addItem({
          product_id: p.id,
          product_name: p.name,
          barcode: p.barcode ?? '',
          barcode_format: p.barcode_format,
          image_key: p.image_key,
          quantity: 1,
          mrp: p.mrp,
          selling_price: p.selling_price,
          purchase_price: p.purchase_price,
          discount: 0,
          gst_rate: p.gst_rate,
          stock_quantity: p.stock_quantity,
        });
      }
      for (const line of cart().items) {
        if (r.chance(0.6)) cart().updateQuantity(line.product_id, r.int(1, 25));
        if (r.chance(0.3)) {
          cart().updateSellingPrice(line.product_id, r.paise(line.selling_price * 0.8, line.mrp));
          seen.priceEdited++;
        }
        const price = cart().items.find((l) => l.product_id === line.product_id)?.selling_price ?? 0;
        if (r.chance(0.5)) cart().updateDiscount(line.product_id, r.paise(0, price * 0.4));
      }
      const customer = r.chance(0.6) ? r.pick(customers) : null;
      if (customer) {
        cart().setCustomer({
          id: customer.id,
          name: customer.name,
          phone: customer.phone,
          tier: customer.loyalty_tier,
          loyalty_points: 0,
        });
        if (r.chance(0.6)) cart().setPointsRedeemed(r.int(1, 20_000));
      }
      if (r.chance(0.4)) cart().setCoupon('FLAT75', 75);
      else if (r.chance(0.2)) cart().setCoupon('NOSUCHCODE', r.paise(1, 50_000)); // sometimes beyond the bill

      const s = cart();
      const lines: CartLine[] = s.items;
      if (s.getPointsDiscount() > 0) seen.points++;
      if (s.customer && s.pointsRedeemed * s.rupeesPerPoint > s.getNetTotal() / 2) seen.capped++;
      if (s.couponCode === 'FLAT75') seen.coupon++;
      if (s.getPayable() === 0) seen.zero++;
      const bill = await bills.createBill({
        lines,
        salesmanId: null,
        salesmanName: '',
        commissionPct: s.commissionPct,
        paymentMode: 'CASH',
        cashReceived: 0,
        customerId: s.customer?.id ?? null,
        customerName: s.customer?.name ?? '',
        couponId: null,
        couponCode: s.couponCode,
        couponDiscount: s.getCouponDiscount(),
        pointsRedeemed: s.pointsRedeemed,
        pointsDiscount: s.getPointsDiscount(),
        actingUser: 'tester',
      });
      const label = `case ${n}: ${JSON.stringify({ lines: lines.length, customer: !!s.customer, points: s.pointsRedeemed, coupon: s.couponCode })}`;
      const pairs: Array<[string, number, number]> = [
        ['gross_amount', bill.gross_amount, s.getGrossTotal()],
        ['total_discount', bill.total_discount, s.getTotalDiscount() + s.getCouponDiscount() + s.getPointsDiscount()],
        ['gst_amount', bill.gst_amount, s.getGstTotal()],
        ['net_amount', bill.net_amount, s.getPayable()],
        ['points_discount', bill.points_discount, s.getPointsDiscount()],
        ['coupon_discount', bill.coupon_discount, s.getCouponDiscount()],
      ];
      for (const [column, stored, shown] of pairs) {
        expect(Math.abs(stored - shown), `${label} ${column}: stored ${stored}, cart ${shown}`).toBeLessThan(PAISA);
      }
      expect(bill.coupon_id === null, label).toBe(s.couponCode !== 'FLAT75');

      const items = await bills.getBillItems(bill.id);
      expect(
        items.map((i) => [i.product_id, i.quantity]),
        label,
      ).toEqual(lines.map((l) => [l.product_id, l.quantity]));
      items.forEach((item, i) => {
        const l = lines[i];
        const net = (l.selling_price - l.discount) * l.quantity;
        expect(Math.abs(item.total - net), `${label} item ${i} total`).toBeLessThan(PAISA);
        expect(Math.abs(item.gst_amount - (net * l.gst_rate) / 100), `${label} item ${i} GST`).toBeLessThan(PAISA);
      });
      expect(await bills.getBillById(bill.id)).toEqual(bill);
    }
    expect(Math.min(...Object.values(seen)), JSON.stringify(seen)).toBeGreaterThan(0);
    expect(await bills.getBillById(CASES)).toMatchObject({ bill_number: `BILL-000${CASES}` });
  });
});
