import { callCore } from '../data/core';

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
export const runRfmTagging = () => callCore('runRfmTagging');
export const getRFMTagCounts = () => callCore('getRFMTagCounts');
