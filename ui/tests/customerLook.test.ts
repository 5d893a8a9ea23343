// The customer screens' shared figures: tier progress, value of points, the reminder banner's
// days in local time, badge colours and the form's checks.
import { describe, expect, it } from 'vitest';
import { customerFormProblem, EMPTY_CUSTOMER_FORM, saveFailureText } from '../src/customers/customerForm';
import {
  daysUntilYearly,
  pointsValue,
  reminderText,
  segmentColours,
  shortDate,
  tierProgress,
  tierStyle,
} from '../src/customers/customerLook';

describe('tierProgress', () => {
  it.each([
    ['Silver', 1000, 'Gold', 50, 500],
    ['Bronze', 0, 'Silver', 0, 500],
    ['Bronze', 250, 'Silver', 50, 250],
    ['Bronze', 900, 'Silver', 100, 0],
    ['Gold', 1000, 'Platinum', 0, 2000],
    ['Gold', 2250, 'Platinum', 50, 750],
    ['Diamond', 100, 'Silver', 20, 400],
  ])('%s with %i points: to %s, %i%%, %i away', (tier, points, next, percent, away) => {
    expect(tierProgress(tier, points)).toEqual({ next, percent, pointsAway: away });
  });

  it('has no next tier at Platinum', () => {
    expect(tierProgress('Platinum', 10)).toBeNull();
  });
});

describe('pointsValue', () => {
  it.each([
    [1000, 0.25, 250],
    [3, 0.5, 2],
    [0, 1, 0],
    [1234, 1, 1234],
  ])('%i points at %f rupees each are worth %i', (points, rate, value) => {
    expect(pointsValue(points, rate)).toBe(value);
  });
});

describe('reminder banner', () => {
  // The tests run in Asia/Kolkata: local midnight is 18:30 UTC the day before.
  const at = (local: string) => new Date(`${local}+05:30`);

  it.each([
    ['birthday today, early morning', '1990-06-10', null, '2024-06-10T00:30:00', 'Birthday in 0 days'],
    ['birthday today, late evening', '1990-06-10', null, '2024-06-10T23:30:00', 'Birthday in 0 days'],
    ['birthday tomorrow', '1990-06-11', null, '2024-06-10T09:00:00', 'Birthday in 1 day —'],
    ['birthday in 30 days', '1990-07-10', null, '2024-06-10T00:00:00', 'Birthday in 30 days'],
    ['birthday yesterday: next year', '1990-06-09', null, '2024-06-10T12:00:00', null],
    [
      'anniversary when the birthday is far',
      '1990-01-01',
      '2015-06-15',
      '2024-06-10T12:00:00',
      'Anniversary in 5 days',
    ],
    ['birthday before anniversary', '1990-06-20', '2015-06-12', '2024-06-10T12:00:00', 'Birthday in 10 days'],
    ['unreadable birthday skipped', 'soon', '2015-06-12', '2024-06-10T12:00:00', 'Anniversary in 2 days'],
    ['nothing stored', null, null, '2024-06-10T12:00:00', null],
    ['year end wraps', '1990-01-02', null, '2024-12-30T12:00:00', 'Birthday in 3 days'],
  ])('%s', (_, dob, anniversary, now, expected) => {
    const text = reminderText(dob, anniversary, at(now));
    if (expected === null) expect(text).toBeNull();
    else expect(text).toContain(expected);
  });

  it('words the banner in full', () => {
    expect(reminderText('2000-06-12', null, at('2024-06-10T10:00:00'))).toBe(
      '🎉 Customer Birthday in 2 days — Consider sending an automated coupon!',
    );
    expect(daysUntilYearly('', new Date())).toBeNull();
  });
});

describe('badge colours', () => {
  it.each([
    ['VIP', 'list', { color: '#D97706', background: '#D977061F' }],
    ['Lapsed', 'vip', { color: '#DC2626', background: '#FEE2E2' }],
    ['New', 'vip', { color: '#2563EB', background: '#DBEAFE' }],
    ['Loyal', 'list', { color: '#64748B', background: '#64748B1F' }],
    ['Loyal', 'vip', { color: '#64748B', background: '#64748B1F' }],
    ['Loyal', 'profile', { color: 'var(--blue)', background: 'var(--blue-soft)' }],
    ['At-Risk', 'profile', { color: 'var(--orange)', background: 'var(--orange-soft)' }],
  ] as const)('%s in the %s', (segment, place, colours) => {
    expect(segmentColours(segment, place)).toEqual(colours);
  });

  it('draws an unknown tier in the Bronze style', () => {
    expect(tierStyle('Diamond')).toEqual(tierStyle('Bronze'));
    expect(tierStyle('Gold').background).toBe('#FEFCE8');
  });

  it('dates a stored UTC stamp by its local day', () => {
    expect(shortDate('2024-03-04 20:00:00')).toBe('5 Mar 2024');
  });
});

describe('customer form checks', () => {
  const form = (patch: Partial<typeof EMPTY_CUSTOMER_FORM>) => ({ ...EMPTY_CUSTOMER_FORM, ...patch });
  it.each([
    [{ name: '  ', phone: '' }, 'Name is required'],
    [{ name: 'Asha', phone: '' }, 'Phone is required'],
    [{ name: 'Asha', phone: '987654321' }, 'Enter a valid 10-digit phone number'],
    [{ name: '', phone: '98765' }, 'Name is required'],
    [{ name: 'Asha', phone: '9876543210' }, null],
  ])('%j gives %s', (patch, problem) => {
    expect(customerFormProblem(form(patch))).toBe(problem);
  });

  it.each([
    [new Error('UNIQUE constraint failed: customers.phone'), 'Phone number already exists'],
    [new Error('disk I/O error'), 'disk I/O error'],
    [new Error(''), 'Action failed'],
    [undefined, 'Action failed'],
  ])('a save failing with %s says %s', (err, text) => {
    expect(saveFailureText(err)).toBe(text);
  });
});
