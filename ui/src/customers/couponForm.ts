// The rules of the Coupon Management card: row status, row description, form defaults, reading
// the typed values, and the save-time checks (errors block, warnings ask first).
import type { Coupon, CouponFields } from './couponService';

export type CouponStatus = 'Inactive' | 'Expired' | 'Exhausted' | 'Active';
export type StatusTone = 'red' | 'muted' | 'orange' | 'green';

export const STATUS_TONE: Record<CouponStatus, StatusTone> = {
  Inactive: 'red',
  Expired: 'muted',
  Exhausted: 'orange',
  Active: 'green',
};

/** What the form holds while the owner types: text as typed, parsed only when saving. */
export interface CouponForm {
  code: string;
  type: 'PERCENT' | 'FLAT';
  value: string;
  minBill: string;
  maxDiscount: string;
  usageLimit: string;
  /** A date "YYYY-MM-DD", or empty for no expiry. */
  expiresOn: string;
  active: boolean;
}

export const NEW_COUPON_FORM: CouponForm = {
  code: '',
  type: 'PERCENT',
  value: '0',
  minBill: '0',
  maxDiscount: '0',
  usageLimit: '1',
  expiresOn: '',
  active: true,
};

export interface CouponChecks {
  errors: string[];
  warnings: string[];
  /** Every message in the order found, errors and warnings mixed. */
  messages: string[];
}

/** A stored "YYYY-MM-DD[ HH:MM[:SS]]" read as the shop's local time; null when it is no date. */
export function parseLocalStamp(text: string | null | undefined): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$/.exec((text ?? '').trim());
  if (!m) return null;
  const [, y, mo, d, h = '0', mi = '0', s = '0'] = m;
  const date = new Date(Number(y), Number(mo) - 1, Number(d), Number(h), Number(mi), Number(s));
  return Number.isNaN(date.getTime()) ? null : date;
}

export function couponStatus(coupon: Coupon, now: Date = new Date()): CouponStatus {
  if (!coupon.is_active) return 'Inactive';
  const expires = parseLocalStamp(coupon.expires_at);
  if (expires && expires.getTime() < now.getTime()) return 'Expired';
  if (coupon.used_count >= coupon.usage_limit) return 'Exhausted';
  return 'Active';
}

export function describeCoupon(coupon: Coupon, formatAmount: (rupees: number) => string): string {
  let text = coupon.type === 'PERCENT' ? `${coupon.value}% off` : `${formatAmount(coupon.value)} off`;
  if (coupon.min_bill_amount > 0) text += ` • min ${formatAmount(coupon.min_bill_amount)}`;
  const expires = parseLocalStamp(coupon.expires_at);
  if (expires) text += ` • expires ${expires.toLocaleDateString()}`;
  return text;
}

/** An empty or unreadable amount counts as 0. */
export function amountOf(text: string): number {
  const n = Number.parseFloat(text);
  return Number.isFinite(n) ? n : 0;
}

/** A whole number; empty, 0 or unreadable becomes 1 (a negative stays, and is warned about). */
export function usageLimitOf(text: string): number {
  const n = Number.parseInt(text, 10);
  return Number.isFinite(n) && n !== 0 ? n : 1;
}

export function checkCouponForm(form: CouponForm): CouponChecks {
  const value = amountOf(form.value);
  const minBill = amountOf(form.minBill);
  const cap = amountOf(form.maxDiscount);
  const percent = form.type === 'PERCENT';
  const errors: string[] = [];
  const warnings: string[] = [];
  const messages: string[] = [];
  const error = (m: string) => {
    errors.push(m);
    messages.push(m);
  };
  const warn = (m: string) => {
    warnings.push(m);
    messages.push(m);
  };
  if (!form.code.trim()) error('Coupon code is required');
  if (value <= 0) error('Discount value must be greater than 0');
  if (percent && value > 100) error('Percentage cannot exceed 100%');
  if (minBill < 0) warn('Minimum bill amount cannot be negative');
  if (cap < 0) warn('Max discount cannot be negative');
  if (percent && cap > 0 && value > 0 && cap < value)
    warn('Max discount cap is lower than the percentage value — discount will be capped');
  if (usageLimitOf(form.usageLimit) <= 0) warn('Usage limit must be at least 1');
  return { errors, warnings, messages };
}

/** The text of the confirmation shown when only warnings were found. */
export function warningsQuestion(warnings: string[]): string {
  return `Warnings:\n${warnings.join('\n')}\n\nSave anyway?`;
}

/** The hint under the value field, or null. */
export function valueHint(form: CouponForm): string | null {
  return form.type === 'PERCENT' && amountOf(form.value) > 100 ? 'Cannot exceed 100%' : null;
}

/** The hint under the cap field (percentage coupons only), or null. */
export function capHint(form: CouponForm): string | null {
  const cap = amountOf(form.maxDiscount);
  const value = amountOf(form.value);
  return form.type === 'PERCENT' && cap > 0 && cap < value
    ? `Cap (${cap}) < value (${value}) — discount will be capped`
    : null;
}

export function couponFieldsOf(form: CouponForm): CouponFields {
  return {
    code: form.code.trim().toUpperCase(),
    type: form.type,
    value: amountOf(form.value),
    min_bill_amount: amountOf(form.minBill),
    max_discount: amountOf(form.maxDiscount),
    usage_limit: usageLimitOf(form.usageLimit),
    expires_at: form.expiresOn ? `${form.expiresOn} 23:59:59` : null,
    is_active: form.active ? 1 : 0,
  };
}

export function formOfCoupon(coupon: Coupon): CouponForm {
  return {
    code: coupon.code,
    // Any type other than a percentage is a flat discount in the core.
    type: coupon.type === 'PERCENT' || coupon.type === 'PERCENTAGE' ? 'PERCENT' : 'FLAT',
    value: String(coupon.value ?? 0),
    minBill: String(coupon.min_bill_amount ?? 0),
    maxDiscount: String(coupon.max_discount ?? 0),
    usageLimit: String(coupon.usage_limit ?? 1),
    expiresOn: parseLocalStamp(coupon.expires_at) ? (coupon.expires_at ?? '').slice(0, 10) : '',
    active: Boolean(coupon.is_active),
  };
}
