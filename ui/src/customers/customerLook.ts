// How tiers and segments look, the tier card's progress, the value of points and the reminder
// banner: the figures the customer screens share, kept apart from the screens so they are tested.
import type { CSSProperties } from 'react';
import { parseStoredStamp } from '../shared/stamp';

export const TIERS = ['Bronze', 'Silver', 'Gold', 'Platinum'] as const;
export type Tier = (typeof TIERS)[number];

interface TierStyle {
  emoji: string;
  background: string;
  text: string;
  border: string;
  gradient: [string, string];
}

export const TIER_STYLES: Record<Tier, TierStyle> = {
  Bronze: { emoji: '🥉', background: '#FFF7ED', text: '#9A3412', border: '#FFEDD5', gradient: ['#cd7f32', '#e8a87c'] },
  Silver: { emoji: '🥈', background: '#F1F5F9', text: '#475569', border: '#CBD5E1', gradient: ['#8E9EAB', '#C0C9D0'] },
  Gold: { emoji: '🥇', background: '#FEFCE8', text: '#854D0E', border: '#FEF08A', gradient: ['#F6D365', '#FDA085'] },
  Platinum: {
    emoji: '💎',
    background: '#F8FAFC',
    text: '#0F172A',
    border: '#E2E8F0',
    gradient: ['#a8c0ff', '#3f2b96'],
  },
};

export const isTier = (name: unknown): name is Tier =>
  typeof name === 'string' && (TIERS as readonly string[]).includes(name);

/** A tier outside the four is drawn in the Bronze style. */
export const tierStyle = (name: string | null | undefined): TierStyle =>
  isTier(name) ? TIER_STYLES[name] : TIER_STYLES.Bronze;

export const SEGMENTS = ['VIP', 'Regular', 'At-Risk', 'Lapsed', 'New'] as const;

const SEGMENT_COLOUR: Record<string, string> = {
  VIP: '#D97706',
  Regular: '#059669',
  'At-Risk': '#EA580C',
  Lapsed: '#DC2626',
  New: '#2563EB',
};
const SEGMENT_VIP_BACKGROUND: Record<string, string> = {
  VIP: '#FEF3C7',
  Regular: '#D1FAE5',
  'At-Risk': '#FFEDD5',
  Lapsed: '#FEE2E2',
  New: '#DBEAFE',
};
// The theme's soft variants; the theme has no amber, its yellow stands in.
const SEGMENT_THEME: Record<string, [string, string]> = {
  VIP: ['var(--yellow)', 'var(--yellow-soft)'],
  Regular: ['var(--green)', 'var(--green-soft)'],
  'At-Risk': ['var(--orange)', 'var(--orange-soft)'],
  Lapsed: ['var(--red)', 'var(--red-soft)'],
  New: ['var(--blue)', 'var(--blue-soft)'],
};
const GREY = '#64748B';

export type SegmentPlace = 'list' | 'profile' | 'vip';

/** The segment badge's colours where it is drawn; an unknown segment is grey, or `New` in the profile. */
export function segmentColours(segment: string | null | undefined, place: SegmentPlace): CSSProperties {
  const known = segment != null && segment in SEGMENT_COLOUR;
  if (place === 'profile') {
    const [color, background] = SEGMENT_THEME[known ? segment : 'New'];
    return { color, background };
  }
  if (!known) return { color: GREY, background: `${GREY}1F` };
  const color = SEGMENT_COLOUR[segment];
  // A light tint of the colour itself (12% alpha) in the list.
  return { color, background: place === 'vip' ? SEGMENT_VIP_BACKGROUND[segment] : `${color}1F` };
}

/** Point marks of the tier card; they measure the balance, not the spend that assigns tiers. */
export const TIER_MARKS: Record<Tier, number> = { Bronze: 0, Silver: 500, Gold: 1500, Platinum: 3000 };

export interface TierProgress {
  next: Tier;
  /** 0..100, unrounded. */
  percent: number;
  pointsAway: number;
}

/** Progress to the next tier, or null at Platinum. A tier outside the four counts as Bronze. */
export function tierProgress(tier: string | null | undefined, points: number): TierProgress | null {
  const current: Tier = isTier(tier) ? tier : 'Bronze';
  const at = TIERS.indexOf(current);
  if (at === TIERS.length - 1) return null;
  const next = TIERS[at + 1];
  const from = TIER_MARKS[current];
  const to = TIER_MARKS[next];
  const raw = ((points - from) / (to - from)) * 100;
  return { next, percent: Math.min(100, Math.max(0, raw)), pointsAway: Math.max(0, to - points) };
}

/** The rupee value of a balance, in whole rupees. */
export const pointsValue = (points: number, rupeesPerPoint: number): number => Math.round(points * rupeesPerPoint);

/** Digit grouping in the Indian way (1,23,456). */
export const grouped = (n: number): string => Math.round(n).toLocaleString('en-IN');

const DAY_MS = 86_400_000;

/**
 * Days until the next yearly return of a stored "YYYY-MM-DD" date, from `now`: this year's day at
 * local midnight, or next year's once this year's is more than a day past; rounded up. Null for a
 * missing or unreadable date.
 */
export function daysUntilYearly(stored: string | null | undefined, now: Date): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec((stored ?? '').trim());
  if (!m) return null;
  const month = Number(m[2]) - 1;
  const day = Number(m[3]);
  if (month < 0 || month > 11 || day < 1 || day > 31) return null;
  let when = new Date(now.getFullYear(), month, day);
  if (now.getTime() - when.getTime() > DAY_MS) when = new Date(now.getFullYear() + 1, month, day);
  return Math.ceil((when.getTime() - now.getTime()) / DAY_MS);
}

/** The banner over the profile: a birthday 0 to 30 days away, else such an anniversary, else none. */
export function reminderText(
  dob: string | null | undefined,
  anniversary: string | null | undefined,
  now: Date,
): string | null {
  for (const [label, stored] of [
    ['Birthday', dob],
    ['Anniversary', anniversary],
  ] as const) {
    const d = daysUntilYearly(stored, now);
    if (d !== null && d >= 0 && d <= 30) {
      return `🎉 Customer ${label} in ${d} ${d === 1 ? 'day' : 'days'} — Consider sending an automated coupon!`;
    }
  }
  return null;
}

/** Day, short month and year in Indian English ("5 Mar 2024") of a stored UTC stamp, local. */
export function shortDate(stamp: string | null | undefined): string {
  if (!stamp) return '';
  const at = parseStoredStamp(stamp);
  return Number.isNaN(at.getTime())
    ? stamp
    : at.toLocaleDateString('en-IN', { day: 'numeric', month: 'short', year: 'numeric' });
}
