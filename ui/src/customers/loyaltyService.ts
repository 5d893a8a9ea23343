import { callCore } from '../data/core';
import type { Customer } from './customerService';

/** The eight loyalty keys as numbers (fall-backs where a row is missing), plus any other numeric rows. */
export interface LoyaltyConfig {
  points_per_rupee: number;
  rupees_per_point: number;
  silver_threshold: number;
  gold_threshold: number;
  platinum_threshold: number;
  milestone_visit_10_coupon: number;
  milestone_spend_10k_coupon: number;
  referral_award_points: number;
  [key: string]: number;
}

export type RewardType = 'EARN' | 'REDEEM' | 'EXPIRE' | 'MILESTONE' | 'REFERRAL';

export interface RewardTransaction {
  id: number;
  customer_id: number;
  bill_id: number | null;
  type: RewardType;
  points: number;
  note: string | null;
  created_at: string;
  customer_name: string;
  customer_phone: string;
}

/** One statement of a void's points reversal, run by the void in its own transaction. */
export interface PointsReversalStep {
  sql: string;
  params: (string | number | null)[];
}

export interface LoyaltySummary {
  totalPointsIssued: number;
  totalPointsRedeemed: number;
}

export interface TopRedeemer {
  name: string;
  redeemed_points: number;
}

export const getLoyaltyConfig = () => callCore<LoyaltyConfig>('getLoyaltyConfig');
export const updateLoyaltyConfig = (values: Partial<Record<string, string | number>>) =>
  callCore<null>('updateLoyaltyConfig', values);
export const getCustomerById = (id: number) => callCore<Customer | null>('getCustomerById', id);
export const getCustomerByPhone = (phone: string) => callCore<Customer | null>('getCustomerByPhone', phone);
/** `referrerPhone` names who referred a newly registered customer; ignored for an existing one. */
export const findOrCreateCustomer = (phone: string, name: string, dob?: string | null, referrerPhone?: string | null) =>
  callCore<Customer>('findOrCreateCustomer', phone, name, dob ?? null, referrerPhone ?? null);
export const getPointsBalance = (customerId: number) => callCore<number>('getPointsBalance', customerId);
export const getAllRewardTransactions = (from: string, to: string) =>
  callCore<RewardTransaction[]>('getAllRewardTransactions', from, to);
export const buildPointsReversalOps = (billId: number) => callCore<PointsReversalStep[]>('buildPointsReversalOps', billId);
export const upgradeTierIfNeeded = (customerId: number, lifetimeSpend: number) =>
  callCore<null>('upgradeTierIfNeeded', customerId, lifetimeSpend);
export const checkMilestones = (
  customerId: number,
  visitCount: number,
  lifetimeSpend: number,
  spendBefore: number,
  billId: number | null,
) => callCore<null>('checkMilestones', customerId, visitCount, lifetimeSpend, spendBefore, billId);
export const processReferralReward = (customerId: number, billId: number | null) =>
  callCore<null>('processReferralReward', customerId, billId);
export const getLoyaltySummary = (from: string, to: string) => callCore<LoyaltySummary>('getLoyaltySummary', from, to);
export const getLoyaltyTopRedeemers = () => callCore<TopRedeemer[]>('getLoyaltyTopRedeemers');
export const getActiveMemberCount = () => callCore<number>('getActiveMemberCount');
