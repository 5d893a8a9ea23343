// Bills: the sale (the core writes the bill, its items, stock, points and coupon use in one
// transaction), voids and reading one bill back.
import { callCore } from '../data/core';
import { saveDatabaseDurably } from '../data/database';
import { getCustomerById } from '../customers/loyaltyService';
import type { CartLine } from './cartStore';
import { shareReceiptOnWhatsapp } from './whatsappReceipt';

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
 * Makes the sale. Once the core answers, the sale is committed: the WhatsApp receipt that follows
 * is logged when it fails and never fails the sale (the cashier would bill the customer twice).
 * Acknowledge the sale only after `saveBillDurably`.
 */
export async function createBill(
  lines: CartLine[],
  salesmanId: number | null,
  salesmanName: string,
  commissionPct: number,
  paymentMode: PaymentMode,
  cashReceived: number,
  customerId: number | null = null,
  customerName = '',
  couponId: number | null = null,
  couponCode = '',
  couponDiscount = 0,
  pointsRedeemed = 0,
  pointsDiscount = 0,
  sendWhatsapp: 0 | 1 = 0,
  userName = 'SYSTEM',
): Promise<Bill> {
  const bill = await callCore<Bill>(
    'createBill',
    lines,
    salesmanId,
    salesmanName,
    commissionPct,
    paymentMode,
    cashReceived,
    customerId,
    customerName,
    couponId,
    couponCode,
    couponDiscount,
    pointsRedeemed,
    pointsDiscount,
    sendWhatsapp,
    userName,
  );
  if (sendWhatsapp === 1 && customerName !== '') {
    try {
      const customer = customerId === null ? null : await getCustomerById(customerId);
      await shareReceiptOnWhatsapp('sale', bill, lines, customer?.phone ?? '', bill.points_earned);
    } catch (err) {
      console.warn('[bills] Non-critical side-effect failed:', err);
    }
  }
  return bill;
}

/**
 * Resolves once a save begun after the sale has reached the disk file (desktop) or IndexedDB
 * (browser): true when it did. Call it after `createBill`, before telling the cashier.
 */
export const saveBillDurably = (): Promise<boolean> => saveDatabaseDurably();

export const voidBill = (billId: number) => callCore<null>('voidBill', billId).then(() => undefined);
export const getBillById = (billId: number) => callCore<Bill | null>('getBillById', billId);
export const getBillItems = (billId: number) => callCore<BillItem[]>('getBillItems', billId);
