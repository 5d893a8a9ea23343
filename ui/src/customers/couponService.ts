import { callCore } from '../data/core';
import type { Customer } from './customerService';

/** `PERCENTAGE` is the column default of older rows and counts as a percentage. */
export type CouponType = 'PERCENT' | 'FLAT' | 'PERCENTAGE';

/** A `coupons` row as the core returns it. */
export interface Coupon {
  id: number;
  code: string;
  type: CouponType;
  value: number;
  min_bill_amount: number;
  max_discount: number;
  usage_limit: number;
  used_count: number;
  customer_id: number | null;
  expires_at: string | null;
  discount_pct: number;
  max_uses: number;
  valid_from: string | null;
  valid_to: string | null;
  is_active: number;
  created_at: string;
}

export type CouponValidation =
  | { valid: true; discount: number; message: string; coupon: Coupon }
  | { valid: false; discount: number; message: string; reason: string };

/** What the Coupon Management card saves; absent amounts take 0, the limit 1, active 1. */
export interface CouponFields {
  code: string;
  type: CouponType;
  value: number;
  min_bill_amount?: number;
  max_discount?: number;
  usage_limit?: number;
  expires_at?: string | null;
  is_active?: number | boolean;
}

/** A coupon with a generated code; left out: no minimum, no cap, one use, anyone, no expiry. */
export interface NewCoupon {
  type: CouponType;
  value: number;
  minBillAmount?: number;
  maxDiscount?: number;
  usageLimit?: number;
  customerId?: number | null;
  expiresInDays?: number | null;
}

export const generateCouponCode = () => callCore('generateCouponCode');
export const computeCouponDiscount = (coupon: Pick<Coupon, 'type' | 'value' | 'max_discount'>, amount: number) =>
  callCore('computeCouponDiscount', coupon, amount);
export const createCoupon = (coupon: NewCoupon) => callCore('createCoupon', coupon);
export const validateCoupon = (code: string, billAmount: number, customerId?: number | null) =>
  callCore('validateCoupon', code, billAmount, customerId ?? null);
export const addCoupon = (fields: CouponFields) => callCore('addCoupon', fields);
export const updateCoupon = (id: number, fields: Partial<CouponFields>) => callCore('updateCoupon', id, fields);
export const getCoupons = () => callCore('getCoupons');
/** The customer's own coupons still usable: active, not used up, not expired. */
export const getCustomerActiveCoupons = (customerId: number) => callCore('getCustomerActiveCoupons', customerId);
export const deactivateCoupon = (id: number) => callCore('deactivateCoupon', id);
export const getBirthdayCustomers = (date: string) => callCore('getBirthdayCustomers', date);
export const issueBirthdayCoupons = (customers: Pick<Customer, 'id' | 'name'>[], date: string) =>
  callCore('issueBirthdayCoupons', customers, date);
export const runDailyBirthdayCoupons = () => callCore('runDailyBirthdayCoupons');
