// The loyalty screen's periods as the shop's local calendar dates.
import type { ActivityUnit } from '../customers/loyaltyService';
import { localIsoDate } from '../shared/stamp';

export type LoyaltyPeriod = 'today' | 'week' | 'month';

interface PeriodInfo {
  /** Local days in the period, today included. */
  days: number;
  button: string;
  menu: string;
  accrual: string;
  accrualSub: string;
  feed: string;
  unit: ActivityUnit;
}

export const PERIODS: Record<LoyaltyPeriod, PeriodInfo> = {
  today: {
    days: 1,
    button: 'Filter: Today',
    menu: 'Today',
    accrual: 'Daily Accrual',
    accrualSub: 'Points earned today',
    feed: 'LIVE FEED (TODAY)',
    unit: 'hour',
  },
  week: {
    days: 7,
    button: 'Past 7 Days',
    menu: 'This Week',
    accrual: 'Weekly Accrual',
    accrualSub: 'Points earned this week',
    feed: 'LAST 7 DAYS',
    unit: 'day',
  },
  month: {
    days: 30,
    button: 'Monthly Audit',
    menu: 'Monthly Audit',
    accrual: 'Monthly Accrual',
    accrualSub: 'Points earned this month',
    feed: 'LAST 30 DAYS',
    unit: 'day',
  },
};

/** The period's first and last local dates; the last is today. */
export function periodRange(period: LoyaltyPeriod, now: Date = new Date()): { from: string; to: string } {
  // Stepping the calendar date, not 24-hour spans, keeps a day-light-saving zone on whole days.
  const first = new Date(now.getFullYear(), now.getMonth(), now.getDate() - (PERIODS[period].days - 1));
  return { from: localIsoDate(first), to: localIsoDate(now) };
}

/** The chart's label for a bucket: "14:00" for an hour, "5 Jun" for a day. */
export function bucketLabel(bucket: string): string {
  const hour = /^\d{4}-\d{2}-\d{2} (\d{2}:\d{2})$/.exec(bucket);
  if (hour) return hour[1];
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(bucket);
  if (!day) return bucket;
  return new Date(+day[1], +day[2] - 1, +day[3]).toLocaleDateString('en-IN', { day: 'numeric', month: 'short' });
}
