import { describe, expect, it } from 'vitest';
import type { Coupon } from '../src/customers/couponService';
import {
  capHint,
  checkCouponForm,
  couponFieldsOf,
  couponStatus,
  describeCoupon,
  formOfCoupon,
  NEW_COUPON_FORM,
  parseLocalStamp,
  usageLimitOf,
  valueHint,
  warningsQuestion,
  type CouponForm,
} from '../src/customers/couponForm';

const coupon = (over: Partial<Coupon>): Coupon => ({
  id: 1,
  code: 'WELCOME10',
  type: 'PERCENT',
  value: 10,
  min_bill_amount: 0,
  max_discount: 0,
  usage_limit: 1,
  used_count: 0,
  customer_id: null,
  expires_at: null,
  discount_pct: 0,
  max_uses: 100,
  valid_from: null,
  valid_to: null,
  is_active: 1,
  created_at: '2024-06-01 10:00:00',
  ...over,
});
const form = (over: Partial<CouponForm>): CouponForm => ({ ...NEW_COUPON_FORM, code: 'SAVE', value: '10', ...over });
const rupees = (n: number) => `₹${n.toLocaleString('en-IN')}`;

describe('coupon row status', () => {
  const now = new Date(2024, 5, 10, 12, 0, 0); // local noon, 10 June 2024
  it.each([
    [
      'deactivated beats expired and exhausted',
      { is_active: 0, expires_at: '2024-01-01 23:59:59', used_count: 5, usage_limit: 1 },
      'Inactive',
    ],
    ['expired beats exhausted', { expires_at: '2024-06-10 11:59:59', used_count: 1 }, 'Expired'],
    ['expiry later today (local time)', { expires_at: '2024-06-10 23:59:59' }, 'Active'],
    ['used up', { used_count: 3, usage_limit: 3 }, 'Exhausted'],
    ['an unreadable expiry never expires', { expires_at: 'soon' }, 'Active'],
    ['plain', {}, 'Active'],
  ] as const)('%s', (_, over, status) => {
    expect(couponStatus(coupon(over), now)).toBe(status);
  });

  it('reads stored stamps as local date and time', () => {
    expect(parseLocalStamp('2024-06-10 23:59:59')?.getHours()).toBe(23);
    expect(parseLocalStamp('2024-06-10')?.getDate()).toBe(10);
    expect(parseLocalStamp('')).toBeNull();
    expect(parseLocalStamp('10/06/2024')).toBeNull();
  });
});

describe('coupon row description', () => {
  it.each([
    [{ type: 'PERCENT', value: 10 }, '10% off'],
    [{ type: 'FLAT', value: 150 }, '₹150 off'],
    [{ type: 'FLAT', value: 150, min_bill_amount: 1000 }, '₹150 off • min ₹1,000'],
    [{ type: 'PERCENTAGE', value: 5 }, '₹5 off'],
  ] as const)('%o', (over, text) => {
    expect(describeCoupon(coupon(over), rupees)).toBe(text);
  });
  it('names the expiry date in the locale', () => {
    const text = describeCoupon(coupon({ expires_at: '2024-12-31 23:59:59' }), rupees);
    expect(text).toBe(`10% off • expires ${new Date(2024, 11, 31).toLocaleDateString()}`);
  });
});

describe('save checks', () => {
  it('lists errors and warnings together in the order of the form fields, counting each kind apart', () => {
    const checks = checkCouponForm(
      form({ code: '  ', value: '150', minBill: '-1', maxDiscount: '-2', usageLimit: '-3' }),
    );
    expect(checks.messages).toEqual([
      'Coupon code is required',
      'Percentage cannot exceed 100%',
      'Minimum bill amount cannot be negative',
      'Max discount cannot be negative',
      'Usage limit must be at least 1',
    ]);
    expect(checks.errors).toHaveLength(2);
    expect(checks.warnings).toHaveLength(3);
  });

  it.each([
    ['empty value counts as 0', form({ value: '' }), ['Discount value must be greater than 0'], []],
    ['flat above 100 is fine', form({ type: 'FLAT', value: '500' }), [], []],
    [
      'cap below a percentage value is only a warning',
      form({ value: '20', maxDiscount: '15' }),
      [],
      ['Max discount cap is lower than the percentage value — discount will be capped'],
    ],
    ['a cap is ignored for flat coupons', form({ type: 'FLAT', value: '20', maxDiscount: '15' }), [], []],
    ['empty, 0 or unreadable limits become 1', form({ usageLimit: '' }), [], []],
    ['a valid form', form({}), [], []],
  ] as const)('%s', (_, f, errors, warnings) => {
    const checks = checkCouponForm(f);
    expect(checks.errors).toEqual(errors);
    expect(checks.warnings).toEqual(warnings);
  });

  it('asks about warnings one per line', () => {
    expect(warningsQuestion(['A', 'B'])).toBe('Warnings:\nA\nB\n\nSave anyway?');
  });

  it('shows the field hints', () => {
    expect(valueHint(form({ value: '101' }))).toBe('Cannot exceed 100%');
    expect(valueHint(form({ type: 'FLAT', value: '101' }))).toBeNull();
    expect(capHint(form({ value: '20', maxDiscount: '15' }))).toBe('Cap (15) < value (20) — discount will be capped');
    expect(capHint(form({ value: '20', maxDiscount: '0' }))).toBeNull();
  });
});

describe('form and record', () => {
  it.each([
    ['', 1],
    ['0', 1],
    ['abc', 1],
    ['3', 3],
    ['-2', -2],
  ] as const)('usage limit %j is %i', (text, n) => {
    expect(usageLimitOf(text)).toBe(n);
  });

  it('saves what the form shows', () => {
    expect(
      couponFieldsOf(form({ code: ' diwali ', value: '12.5', minBill: '', expiresOn: '2024-11-05', active: false })),
    ).toEqual({
      code: 'DIWALI',
      type: 'PERCENT',
      value: 12.5,
      min_bill_amount: 0,
      max_discount: 0,
      usage_limit: 1,
      expires_at: '2024-11-05 23:59:59',
      is_active: 0,
    });
    expect(couponFieldsOf(form({})).expires_at).toBeNull();
  });

  it('fills the form from a row and back', () => {
    const row = coupon({
      type: 'FLAT',
      value: 150,
      min_bill_amount: 999,
      usage_limit: 4,
      expires_at: '2025-01-31 23:59:59',
      is_active: 0,
    });
    const f = formOfCoupon(row);
    expect(f).toEqual({
      code: 'WELCOME10',
      type: 'FLAT',
      value: '150',
      minBill: '999',
      maxDiscount: '0',
      usageLimit: '4',
      expiresOn: '2025-01-31',
      active: false,
    });
    expect(couponFieldsOf(f)).toMatchObject({
      type: 'FLAT',
      value: 150,
      min_bill_amount: 999,
      usage_limit: 4,
      expires_at: '2025-01-31 23:59:59',
    });
    expect(formOfCoupon(coupon({ type: 'PERCENTAGE' })).type).toBe('PERCENT');
  });
});
