import { callCore } from '../data/core';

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

/** `ADJUST` is an opening balance brought in by the customer import. */
export type RewardType = 'EARN' | 'REDEEM' | 'EXPIRE' | 'MILESTONE' | 'REFERRAL' | 'ADJUST';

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

/** A `reward_transactions` row of one customer. */
export type CustomerRewardTransaction = Omit<RewardTransaction, 'customer_name' | 'customer_phone'>;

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

/** A customer's visit and spend after a bill, with the spend before it: which milestones it crossed. */
export interface MilestoneCheck {
  customerId: number;
  visitCount: number;
  lifetimeSpend: number;
  spendBefore: number;
  billId: number | null;
}

export const getLoyaltyConfig = () => callCore('getLoyaltyConfig');
export const updateLoyaltyConfig = (values: Partial<Record<string, string | number>>) =>
  callCore('updateLoyaltyConfig', values);
export const getCustomerById = (id: number) => callCore('getCustomerById', id);
export const getCustomerByPhone = (phone: string) => callCore('getCustomerByPhone', phone);
/** `referrerPhone` names who referred a newly registered customer; ignored for an existing one. */
export const findOrCreateCustomer = (phone: string, name: string, dob?: string | null, referrerPhone?: string | null) =>
  callCore('findOrCreateCustomer', phone, name, dob ?? null, referrerPhone ?? null);
export const getCustomerRewardTransactions = (customerId: number) =>
  callCore('getCustomerRewardTransactions', customerId);
export const getPointsBalance = (customerId: number) => callCore('getPointsBalance', customerId);
export const getAllRewardTransactions = (from: string, to: string) => callCore('getAllRewardTransactions', from, to);
export const buildPointsReversalOps = (billId: number) => callCore('buildPointsReversalOps', billId);
export const upgradeTierIfNeeded = (customerId: number, lifetimeSpend: number) =>
  callCore('upgradeTierIfNeeded', customerId, lifetimeSpend);
export const checkMilestones = (check: MilestoneCheck) => callCore('checkMilestones', check);
export const processReferralReward = (customerId: number, billId: number | null) =>
  callCore('processReferralReward', customerId, billId);
export const getLoyaltySummary = (from: string, to: string) => callCore('getLoyaltySummary', from, to);
export const getLoyaltyTopRedeemers = () => callCore('getLoyaltyTopRedeemers');
export const getActiveMemberCount = () => callCore('getActiveMemberCount');

/** Buyers of a period and how many of them had bought before it; `rate` is a percentage, null with no buyers. */
export interface LoyaltyRetention {
  buyers: number;
  returning: number;
  rate: number | null;
}

export type ActivityUnit = 'day' | 'hour';

/** Points of one local day ("YYYY-MM-DD") or hour ("YYYY-MM-DD HH:00"). */
export interface LoyaltyActivityBucket {
  bucket: string;
  issued: number;
  redeemed: number;
  redemptions: number;
}

export type LoyaltyTierCounts = Record<'Bronze' | 'Silver' | 'Gold' | 'Platinum', number>;

export const getLoyaltyRetention = (from: string, to: string) => callCore('getLoyaltyRetention', from, to);
export const getLoyaltyActivity = (from: string, to: string, unit: ActivityUnit) =>
  callCore('getLoyaltyActivity', from, to, unit);
export const getLoyaltyTierCounts = () => callCore('getLoyaltyTierCounts');
