import { callCore } from '../data/core';
import { nextQuietTask } from '../shared/nextTask';

export type LoyaltyTier = 'Bronze' | 'Silver' | 'Gold' | 'Platinum';
export type CustomerSegment = 'VIP' | 'Regular' | 'At-Risk' | 'Lapsed' | 'New';

/** A `customers` row as the core returns it. */
export interface Customer {
  id: number;
  name: string;
  phone: string;
  email: string | null;
  address: string | null;
  city: string | null;
  state: string | null;
  loyalty_tier: LoyaltyTier;
  loyalty_points: number;
  segment: CustomerSegment;
  dob: string | null;
  anniversary: string | null;
  total_spend: number;
  total_spent: number;
  visit_count: number;
  referrer_id: number | null;
  last_purchase_date: string | null;
  last_visit: string | null;
  created_at: string;
  updated_at: string;
}

/**
 * Fields `createCustomer` and `updateCustomer` write. `referrer_phone` records who referred the
 * customer (another customer's phone); on an edit a blank phone clears the referrer.
 */
export interface CustomerFields {
  name?: string;
  phone?: string;
  email?: string | null;
  dob?: string | null;
  anniversary?: string | null;
  address?: string | null;
  city?: string | null;
  loyalty_tier?: LoyaltyTier;
  referrer_phone?: string | null;
}

export interface RfmTagCount {
  name: string;
  value: number;
  color: 'green' | 'accent' | 'yellow' | 'red';
}

/**
 * One row of an import file, numbered as the file counts it (header = 1). Each field is the
 * file's text, "" when the file has no such column; `points` is the opening balance.
 */
export interface ImportRow {
  row: number;
  name: string;
  phone: string;
  email: string;
  city: string;
  address: string;
  tier: string;
  points: string;
  dob: string;
  anniversary: string;
}

/** What became of one import row, with its log line. */
export interface ImportRowResult {
  row: number;
  ok: boolean;
  id?: number;
  message: string;
}

export const createCustomer = (fields: CustomerFields & { name: string }) => callCore('createCustomer', fields);
export const updateCustomer = (id: number, fields: CustomerFields) => callCore('updateCustomer', id, fields);
export const deleteCustomer = (id: number) => callCore('deleteCustomer', id);
export const searchCustomers = (text: string) => callCore('searchCustomers', text);
export const getAllCustomers = () => callCore('getAllCustomers');
export const getVipCustomers = () => callCore('getVipCustomers');
/** The rows in one transaction, each saved whole or not at all. */
export const importCustomers = (rows: ImportRow[]) => callCore('importCustomers', rows);
// Each step of the segmentation aims at about a frame of the window's time, so that a click or a
// scanner's burst of keys waits no longer than that. Before the engine has warmed up after a
// start, a step of 500 customers held the window for about 400 ms at three years' size.
const RFM_STEP_MS = 16;
const RFM_FIRST_STEP = 50;

/**
 * Re-segments every customer, a step of customers at a time with the page's turn between steps,
 * so that the window keeps drawing and taking keys while a large register is worked through.
 * Each step's size follows the time the last one took; while someone types or scans, the next
 * step waits.
 */
export async function runRfmTagging(): Promise<void> {
  let after: number | null = Number.MIN_SAFE_INTEGER;
  let limit = RFM_FIRST_STEP;
  for (;;) {
    await nextQuietTask();
    const started = performance.now();
    after = await callCore('runRfmTaggingStep', after, limit);
    if (after === null) return;
    const took = Math.max(performance.now() - started, 1);
    limit = Math.round(Math.min(limit * 2, Math.max(10, (limit * RFM_STEP_MS) / took)));
  }
}

export const getRFMTagCounts = () => callCore('getRFMTagCounts');
