// The owner's analysis figures that come from the core: the till audit, dead stock and the bills
// of the GSTR-1 sheet.
import { callCore } from '../data/core';

export type AuditSeverity = 'HIGH' | 'MEDIUM' | 'LOW';
export type AuditFlagType =
  'UNUSUAL_DISCOUNT' | 'SUSPICIOUS_VOID' | 'ROUND_AMOUNT' | 'AFTER_HOURS' | 'HIGH_CASHBACK' | 'NO_SALESMAN';

export interface AuditFlag {
  bill_id: number;
  bill_number: string;
  flag_type: AuditFlagType;
  severity: AuditSeverity;
  detail: string;
  /** The bill's stored UTC stamp. */
  created_at: string;
  /** The same instant in the shop's time zone, "YYYY-MM-DD HH:MM:SS". */
  local_created_at: string;
}
export interface AuditResult {
  period: { start: string; end: string };
  flaggedBills: AuditFlag[];
  summary: { total: number; high: number; medium: number; low: number };
}

export interface DeadStockRow {
  id: number;
  name: string;
  stock_quantity: number;
  mrp: number;
  /** The last bill's local stamp ("YYYY-MM-DD HH:MM:SS"), null when the product never sold. */
  last_sold_date: string | null;
  days_idle: number;
}

/** A non-void bill of a period as the GSTR-1 sheet lists it. */
export interface Gstr1Bill {
  bill_number: string;
  /** Stored UTC stamp. */
  created_at: string;
  customer_state: string;
  net_amount: number;
  gst_amount: number;
  /** The bill names a state other than the shop's own: its tax is IGST. */
  inter_state: boolean;
}

export const DEAD_STOCK_THRESHOLDS = [30, 60, 90] as const;

/** Bills of the local days `from` to `to`, both inclusive, tested against the six till rules. */
export const runAnomalyAudit = (from: string, to: string) => callCore('runAnomalyAudit', from, to);
export const buildAuditCsv = (result: AuditResult) => callCore('buildAuditCsv', result);
/** Non-void bills of the local days `from` to `to`, newest first. */
export const getGstr1Bills = (from: string, to: string) => callCore('getGstr1Bills', from, to);
export const getDeadStock = (idleDays = 30) => callCore('getDeadStock', idleDays);

/** Money held in the listed stock, at MRP. */
export const deadStockCapital = (rows: readonly DeadStockRow[]) =>
  rows.reduce((total, r) => total + r.mrp * r.stock_quantity, 0);
