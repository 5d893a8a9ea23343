// @vitest-environment jsdom
// The reports screen over reads whose answers each case sets: a failing read falls back alone,
// the redemptions are valued at the configured point value, and the 30-second reload starts
// again when a date changes.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createElement } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../src/sales/billService', () => ({
  getTodayStats: vi.fn(),
  getSalesmanPerformance: vi.fn(),
  getTopProducts: vi.fn(),
  getHourlySales: vi.fn(),
  getCOGSForDate: vi.fn(),
  getCOGSForPeriod: vi.fn(),
  getDailySalesForPeriod: vi.fn(),
  getGSTSummaryForPeriod: vi.fn(),
  getProductProfitability: vi.fn(),
  getLoyaltyTopRedeemers: vi.fn(),
  getPnL: vi.fn(),
}));
vi.mock('../src/customers/customerService', () => ({ getRFMTagCounts: vi.fn() }));
vi.mock('../src/customers/loyaltyService', () => ({ getLoyaltyConfig: vi.fn() }));
vi.mock('../src/expenses/expenseService', () => ({ getExpensesByCategory: vi.fn(), getExpenses: vi.fn() }));

const sales = await import('../src/sales/billService');
const customers = await import('../src/customers/customerService');
const loyalty = await import('../src/customers/loyaltyService');
const expenses = await import('../src/expenses/expenseService');
const { ReportsScreen } = await import('../src/reports/ReportsScreen');
const { RELOAD_INTERVAL_MS } = await import('../src/reports/reportsData');

class NoResize {
  observe() {}
  unobserve() {}
  disconnect() {}
}

const dayStats = {
  total_sales: 2360,
  total_bills: 4,
  total_items: 6,
  avg_bill: 590,
  total_discount: 0,
  total_gst: 360,
  total_commission: 0,
  highest_bill: 1180,
};

function answer() {
  vi.mocked(sales.getTodayStats).mockResolvedValue(dayStats);
  // Every bill of the day was made without a salesman.
  vi.mocked(sales.getSalesmanPerformance).mockResolvedValue([]);
  vi.mocked(sales.getTopProducts).mockResolvedValue([]);
  vi.mocked(sales.getHourlySales).mockResolvedValue([]);
  vi.mocked(sales.getCOGSForDate).mockResolvedValue(1500);
  vi.mocked(sales.getCOGSForPeriod).mockResolvedValue(4000);
  vi.mocked(sales.getDailySalesForPeriod).mockResolvedValue([
    { date: '2026-11-29', sales: 6000, count: 3 },
    { date: '2026-11-30', sales: 4000, count: 2 },
  ]);
  vi.mocked(sales.getGSTSummaryForPeriod).mockResolvedValue({
    taxable: 0,
    gst: 0,
    cgst: 0,
    sgst: 0,
    igst: 0,
    net: 0,
    breakdown: [],
  });
  vi.mocked(sales.getProductProfitability).mockResolvedValue([]);
  vi.mocked(sales.getLoyaltyTopRedeemers).mockResolvedValue([{ name: 'Ravi Kumar', points: 250, count: 2 }]);
  vi.mocked(customers.getRFMTagCounts).mockResolvedValue([{ name: 'VIP', value: 12, color: 'yellow' }]);
  vi.mocked(loyalty.getLoyaltyConfig).mockResolvedValue({ rupees_per_point: 0.4 } as never);
  vi.mocked(expenses.getExpensesByCategory).mockResolvedValue([]);
  vi.mocked(sales.getPnL).mockResolvedValue({
    revenue: 8500,
    gst: 1500,
    bills: 5,
    cogs: 4000,
    expenses: 0,
    gross: 4500,
    net: 4500,
    margin: 52.9,
  });
}

const cardValue = (label: string) =>
  screen.getByRole('article', { name: label }).querySelector('strong')?.textContent ?? '';

async function show() {
  render(createElement(MemoryRouter, null, createElement(ReportsScreen)));
  await waitFor(() =>
    expect(document.querySelector('[data-screen="reports"]')?.getAttribute('data-loading')).toBe('false'),
  );
}

beforeEach(() => {
  vi.clearAllMocks();
  vi.stubGlobal('ResizeObserver', NoResize);
  answer();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('reports screen', () => {
  it('a day without salesmen falls back to the day figures; failed reads fall back alone', async () => {
    vi.mocked(sales.getPnL).mockRejectedValue(new Error('database is locked'));
    vi.mocked(customers.getRFMTagCounts).mockRejectedValue(new Error('no such table: customers'));
    await show();
    const day = screen.getAllByRole('article').find((a) => a.getAttribute('aria-label')?.startsWith('Daily Revenue'));
    expect(day?.textContent).toContain('₹2,360');
    expect(day?.textContent).toContain('4 completed bills');
    expect(cardValue('Daily Cost of Goods Sold')).toBe('₹1,500');
    expect(screen.getByText('No salesman transactions logged on this day')).toBeTruthy();

    // Without the P&L read: revenue from the daily sales, cost of the period, no expenses.
    fireEvent.click(screen.getByRole('tab', { name: 'Profit & Loss' }));
    expect(cardValue('Total Revenue')).toBe('₹10,000');
    expect(cardValue('Cost of Goods (COGS)')).toBe('₹4,000');
    expect(cardValue('Gross Profit')).toBe('₹6,000');

    // Without the segments: the ledger still shows, at 0.4 rupees a point.
    fireEvent.click(screen.getByRole('tab', { name: 'CRM & Loyalty' }));
    const row = screen.getByRole('row', { name: /Ravi Kumar/ });
    expect(
      within(row)
        .getAllByRole('cell')
        .map((c) => c.textContent),
    ).toEqual(['Ravi Kumar', '250 pts', '₹100']);
    expect(screen.getByLabelText('Total Points Redeemed').textContent).toContain('250 pts');
  });

  it('the P&L tab shows revenue net of GST with the GST on its own line', async () => {
    await show();
    fireEvent.click(screen.getByRole('tab', { name: 'Profit & Loss' }));
    expect(cardValue('Total Revenue')).toBe('₹8,500');
    expect(cardValue('GST Collected')).toBe('₹1,500');
  });

  it('reloads every 30 s, and a date change reloads at once and starts the 30 s again', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    await show();
    const loads = () => vi.mocked(sales.getPnL).mock.calls.length;
    expect(loads()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(RELOAD_INTERVAL_MS));
    expect(loads()).toBe(2);

    await act(() => vi.advanceTimersByTimeAsync(RELOAD_INTERVAL_MS - 10_000));
    const to = screen.getByLabelText<HTMLInputElement>('To date').value;
    const earlier = '2026-01-15';
    fireEvent.change(screen.getByLabelText('From date'), { target: { value: earlier } });
    await waitFor(() => expect(loads()).toBe(3));
    expect(vi.mocked(sales.getPnL).mock.calls[2]).toEqual([earlier, to]);
    // The old timer would fire 10 s from now; the new one only after a full 30 s.
    await act(() => vi.advanceTimersByTimeAsync(RELOAD_INTERVAL_MS - 1));
    expect(loads()).toBe(3);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(loads()).toBe(4);
  });

  it('refuses a from date after the to date and a to date after today', async () => {
    await show();
    const from = screen.getByLabelText<HTMLInputElement>('From date');
    const to = screen.getByLabelText<HTMLInputElement>('To date');
    const before = [from.value, to.value];
    fireEvent.change(from, { target: { value: '2999-01-01' } });
    fireEvent.change(to, { target: { value: '2999-01-02' } });
    expect([from.value, to.value]).toEqual(before);
    expect(to.max).toBe(before[1]);
    expect(vi.mocked(sales.getPnL)).toHaveBeenCalledTimes(1);
  });
});
