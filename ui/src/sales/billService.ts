// Bills: the sale (the core writes the bill, its items, stock, points and coupon use in one
// transaction), voids, reading bills back and the sales queries over them.
import { callCore } from '../data/core';
import { recordsOf } from '../data/coreTable';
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

/** Voids the bill; the core refuses a blank reason and writes the reason into the audit trail. */
export const voidBill = (billId: number, reason: string, actingUser?: number) =>
  callCore('voidBill', billId, actingUser === undefined ? { reason } : { reason, actingUser }).then(() => undefined);
export const getBillById = (billId: number) => callCore('getBillById', billId);
export const getBillItems = (billId: number) => callCore('getBillItems', billId);

// The sales queries. Voided bills are left out of sales, revenue, commission, top products and
// hourly figures; listings still show them unless stated. Dates are local calendar dates.

export interface TodayStats {
  total_sales: number;
  total_bills: number;
  total_items: number;
  avg_bill: number;
  total_discount: number;
  total_gst: number;
  total_commission: number;
  highest_bill: number;
}
export interface TopProduct {
  product_name: string;
  total_qty: number;
  total_revenue: number;
}
export interface HourlySales {
  hour: number;
  sales: number;
  bills: number;
}
export interface SalesmanPerformance {
  salesman_id: number | null;
  salesman_name: string;
  total_sales: number;
  bill_count: number;
  avg_bill: number;
  commission_pct: number;
  commission_earned: number;
}
export interface DaySales {
  date: string;
  sales: number;
}
export interface DailySales extends DaySales {
  count: number;
}
export type SalesDataRow = Bill & { total_items: number };
/** A page of the sales export, newest first, each row an array in column order; `total` (the
 * number of bills) on the first page only. */
export interface SalesExportPage {
  columns: string[];
  rows: [
    id: number,
    bill_number: string,
    created_at: string | null,
    salesman_name: string | null,
    total_items: number,
    gross_amount: number | null,
    gst_amount: number | null,
    total_discount: number | null,
    net_amount: number | null,
    status: string | null,
  ][];
  total?: number;
}
export interface ProductProfitability {
  id: number;
  name: string;
  category: string;
  purchase_price: number;
  selling_price: number;
  units_sold: number;
  revenue: number;
}
export interface BillTopRedeemer {
  name: string;
  points: number;
  count: number;
}

export interface ProfitAndLoss {
  /** The taxable value of the period's sales: GST is apart, in `gst`. */
  revenue: number;
  gst: number;
  bills: number;
  cogs: number;
  expenses: number;
  gross: number;
  net: number;
  margin: number;
}
export interface GstSummaryForPeriod {
  taxable: number;
  gst: number;
  cgst: number;
  sgst: number;
  igst: number;
  net: number;
  breakdown: { gst_rate: number; taxable: number; gst: number }[];
}

/** Non-void bills, newest first, at most 100; filtered by bill number or salesman name when `search` is not blank. */
export const getAllBills = (search = '') => callCore('getAllBills', search);
export const getBillsByDate = (date: string) => callCore('getBillsByDate', date);
export const getTodayStats = (date?: string | null) => callCore('getTodayStats', date);
export const getTopProducts = (date?: string | null) => callCore('getTopProducts', date);
export const getHourlySales = (date?: string | null) => callCore('getHourlySales', date);
export const getSalesmanPerformance = (date?: string | null) => callCore('getSalesmanPerformance', date);
export const getLast7DaysSales = () => callCore('getLast7DaysSales');
export const getBillsByCustomerId = (customerId: number) => callCore('getBillsByCustomerId', customerId);
export const getAllSalesData = () => callCore('getAllSalesData');
/** Up to `limit` bills older than the last row of the page before (none: from the newest). */
export const getSalesExportPage = (limit: number, afterCreatedAt?: string | null, afterId?: number | null) =>
  callCore('getSalesExportPage', limit, afterCreatedAt ?? null, afterId ?? null);
export const getCOGSForDate = (date: string) => callCore('getCOGSForDate', date);
export const getCOGSForPeriod = (from: string, to: string) => callCore('getCOGSForPeriod', from, to);
export const getDailySalesForPeriod = (from: string, to: string) => callCore('getDailySalesForPeriod', from, to);
/** Every product, sold in the period or not, most units first. */
export const getProductProfitability = async (from: string, to: string) =>
  recordsOf<ProductProfitability>(await callCore('getProductProfitability', from, to));
export const getPnL = (from: string, to: string) => callCore('getPnL', from, to);
/** The bill side's top redeemers; the loyalty screen's list is loyaltyService's. */
export const getLoyaltyTopRedeemers = () => callCore('getBillTopRedeemers');
export const getGSTSummaryForPeriod = (from: string, to: string) => callCore('getGSTSummaryForPeriod', from, to);
