// Bills: the sale (the core writes the bill, its items, stock, points and coupon use in one
// transaction), voids and reading one bill back.
import { callCore } from '../data/core';
import { saveDatabaseDurably } from '../data/database';
import type { CartLine } from './cartStore';

export type PaymentMode = 'CASH' | 'CARD' | 'UPI';
export type BillStatus = 'COMPLETED' | 'VOID';

/** A `bills` row as the core returns it. */
export interface Bill {
  id: number;
  bill_number: string;
  salesman_id: number | null;
  salesman_name: string;
  commission_pct: number;
  gross_amount: number;
  total_discount: number;
  gst_amount: number;
  net_amount: number;
  payment_mode: PaymentMode;
  cash_received: number;
  change_amount: number;
  customer_id: number | null;
  customer_name: string;
  customer_state: string;
  points_earned: number;
  points_redeemed: number;
  points_discount: number;
  coupon_id: number | null;
  coupon_code: string;
  coupon_discount: number;
  send_whatsapp: number;
  status: BillStatus;
  voided_at: string | null;
  created_at: string;
}

/** A `bill_items` row; `total` is the line net before GST. */
export interface BillItem {
  id: number;
  bill_id: number;
  product_id: number;
  product_name: string;
  quantity: number;
  mrp: number;
  selling_price: number;
  purchase_price: number;
  discount: number;
  gst_rate: number;
  gst_amount: number;
  total: number;
}

/**
 * One sale as the till makes it, by name: three of these are neighbouring amounts that would
 * still compile if passed in the wrong order. Left-out fields are a walk-in sale with no coupon,
 * no points, no WhatsApp receipt, made by SYSTEM.
 */
export interface NewSale {
  lines: CartLine[];
  salesmanId: number | null;
  salesmanName: string;
  commissionPct: number;
  paymentMode: PaymentMode;
  cashReceived: number;
  customerId?: number | null;
  customerName?: string;
  couponId?: number | null;
  couponCode?: string;
  couponDiscount?: number;
  pointsRedeemed?: number;
  pointsDiscount?: number;
  /** Stored on the bill; the receipt itself is sent once the sale is durably saved. */
  sendWhatsapp?: boolean;
  /** Who made the sale, for the audit row. */
  actingUser?: string;
}

/**
 * Makes the sale. Once the core answers, the sale is committed. Acknowledge it (toast, receipts)
 * only after `saveBillDurably`.
 */
export const createBill = (sale: NewSale) => callCore('createBill', sale);

/**
 * Resolves once a save begun after the sale has reached the disk file (desktop) or IndexedDB
 * (browser): true when it did. Call it after `createBill`, before telling the cashier.
 */
export const saveBillDurably = (): Promise<boolean> => saveDatabaseDurably();

export const voidBill = (billId: number) => callCore('voidBill', billId).then(() => undefined);
export const getBillById = (billId: number) => callCore('getBillById', billId);
export const getBillItems = (billId: number) => callCore('getBillItems', billId);
