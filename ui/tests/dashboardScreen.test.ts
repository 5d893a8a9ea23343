// @vitest-environment jsdom
// The owner's dashboard over reads whose answers each case sets: the net-profit card, a refresh
// that fails part-way, the low-stock list and the 30-second refresh.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createElement } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../src/sales/billService', () => ({
  getTodayStats: vi.fn(),
  getTopProducts: vi.fn(),
  getLast7DaysSales: vi.fn(),
  getSalesmanPerformance: vi.fn(),
}));
vi.mock('../src/inventory/productService', () => ({ getLowStockProducts: vi.fn() }));
vi.mock('../src/expenses/expenseService', () => ({ getExpensesToday: vi.fn() }));

const sales = await import('../src/sales/billService');
const products = await import('../src/inventory/productService');
const expenseReads = await import('../src/expenses/expenseService');
const { DashboardScreen } = await import('../src/dashboard/DashboardScreen');
const { compactAmount } = await import('../src/dashboard/dashboardData');
const { REFRESH_INTERVAL_MS } = await import('../src/dashboard/useDashboard');

// jsdom lays nothing out; the chart's container only needs to be observable.
class NoResize {
  observe() {}
  unobserve() {}
  disconnect() {}
}

const stats = (totalSales: number, bills = 0) => ({
  total_sales: totalSales,
  total_bills: bills,
  total_items: 0,
  avg_bill: bills ? totalSales / bills : 0,
  total_discount: 0,
  total_gst: 0,
  total_commission: 0,
  highest_bill: 0,
});

const expenseItems = (n: number) =>
  Array.from({ length: n }, (_, i) => ({
    id: i + 1,
    title: `Expense ${i + 1}`,
    amount: 1,
    category: 'RENT',
    payment_mode: 'CASH',
    date: '2026-03-10',
    expense_date: '2026-03-10',
    reference_number: null,
    notes: null,
    description: null,
    created_at: '2026-03-10 04:00:00',
  }));

function answer({ totalSales = 0, bills = 0, spent = 0, entries = 0, lowStock = 0, top = [] as string[] }) {
  vi.mocked(sales.getTodayStats).mockResolvedValue(stats(totalSales, bills));
  vi.mocked(sales.getTopProducts).mockResolvedValue(
    top.map((name, i) => ({ product_name: name, total_qty: 10 - i, total_revenue: 100 * (10 - i) })),
  );
  vi.mocked(sales.getLast7DaysSales).mockResolvedValue([]);
  vi.mocked(sales.getSalesmanPerformance).mockResolvedValue([]);
  vi.mocked(products.getLowStockProducts).mockResolvedValue(
    Array.from(
      { length: lowStock },
      (_, i) => ({ id: i + 1, name: `Low ${i + 1}`, stock_quantity: i, uom: 'PCS' }) as never,
    ),
  );
  vi.mocked(expenseReads.getExpensesToday).mockResolvedValue({ total: spent, items: expenseItems(entries) });
}

const card = (label: string) => screen.getByRole('article', { name: label });
const cardValue = (label: string) => card(label).querySelector('.stat-card-value') as HTMLElement;

async function show() {
  render(createElement(MemoryRouter, null, createElement(DashboardScreen)));
  await screen.findByText(/Live metrics as of \d/);
}

beforeEach(() => {
  vi.clearAllMocks();
  vi.stubGlobal('ResizeObserver', NoResize);
});
afterEach(cleanup);

describe('net profit card', () => {
  it.each([
    { totalSales: 1000, spent: 400, value: '₹600', tone: 'green', margin: '60.0% margin' },
    { totalSales: 500, spent: 800, value: '-₹300', tone: 'red', margin: '-60.0% margin' },
    { totalSales: 1000, spent: 1000, value: '₹0', tone: 'green', margin: '0.0% margin' },
    { totalSales: 0, spent: 0, value: '₹0', tone: 'green', margin: '0.0% margin' },
    { totalSales: 0, spent: 250, value: '-₹250', tone: 'red', margin: '0.0% margin' },
    { totalSales: 300, spent: 301, value: '-₹1', tone: 'red', margin: '-0.3% margin' },
  ])(
    'sales $totalSales, expenses $spent: $value in $tone, $margin',
    async ({ totalSales, spent, value, tone, margin }) => {
      answer({ totalSales, spent, bills: totalSales ? 3 : 0, entries: spent ? 2 : 0 });
      await show();
      await waitFor(() => expect(cardValue('Net Profit (Today)').textContent).toBe(value), { timeout: 3000 });
      const net = card('Net Profit (Today)');
      expect(cardValue('Net Profit (Today)').className).toContain(`tone-${tone}`);
      expect(net.className).toContain(`edge-${tone}`);
      expect(net.textContent).toContain(margin);
      expect(within(net).getByLabelText(tone === 'red' ? 'falling' : 'rising')).toBeTruthy();
      expect(card('Total Revenue (Today)').textContent).toContain(`${totalSales ? 3 : 0} invoices generated`);
      expect(card('Expenses (Today)').textContent).toContain(`${spent ? 2 : 0} transactions logged`);
    },
  );
});

describe('refresh', () => {
  it('keeps every previous figure when one of the six reads fails, and says so on the console', async () => {
    answer({ totalSales: 1200, bills: 4, spent: 200, entries: 1, top: ['Amul Butter 500g'] });
    await show();
    await waitFor(() => expect(cardValue('Total Revenue (Today)').textContent).toBe('₹1,200'), { timeout: 3000 });

    // The other reads now answer new figures, but one fails: none of them may show.
    answer({ totalSales: 9900, bills: 9, spent: 50, entries: 5, top: ['Desi Ghee 1L'] });
    const failure = new Error('database is locked');
    vi.mocked(sales.getTopProducts).mockRejectedValue(failure);
    const errors = vi.mocked(console.error);
    errors.mockClear();
    fireEvent.click(screen.getByRole('button', { name: /Refresh/ }));
    await waitFor(() => expect(errors).toHaveBeenCalledWith('Dashboard data refresh failed:', failure));

    expect(cardValue('Total Revenue (Today)').textContent).toBe('₹1,200');
    expect(card('Total Revenue (Today)').textContent).toContain('4 invoices generated');
    expect(card('Expenses (Today)').textContent).toContain('1 transactions logged');
    const best = screen.getByRole('region', { name: 'Bestselling Products' });
    expect(within(best).getByText('Amul Butter 500g')).toBeTruthy();
    expect(within(best).queryByText('Desi Ghee 1L')).toBeNull();
  });

  it('shows empty figures when the very first refresh fails', async () => {
    answer({ totalSales: 700, bills: 2, top: ['Amul Butter 500g'], lowStock: 2 });
    vi.mocked(products.getLowStockProducts).mockRejectedValue(new Error('no such table: products'));
    await show();
    expect(cardValue('Total Revenue (Today)').textContent).toBe('₹0');
    expect(card('Total Revenue (Today)').textContent).toContain('0 invoices generated');
    expect(screen.getByText('No items sold today')).toBeTruthy();
    expect(screen.getByText('No sales recorded today')).toBeTruthy();
    expect(screen.getByText('All Stock Normal')).toBeTruthy();
  });

  it('reads again every 30 seconds while shown, and stops once closed', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    answer({ totalSales: 100, bills: 1 });
    await show();
    expect(sales.getTodayStats).toHaveBeenCalledTimes(1);

    answer({ totalSales: 250, bills: 2 });
    await act(() => vi.advanceTimersByTimeAsync(REFRESH_INTERVAL_MS - 1));
    expect(sales.getTodayStats).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(sales.getTodayStats).toHaveBeenCalledTimes(2);
    await waitFor(() => expect(card('Total Revenue (Today)').textContent).toContain('2 invoices generated'));

    cleanup();
    await vi.advanceTimersByTimeAsync(REFRESH_INTERVAL_MS * 3);
    expect(sales.getTodayStats).toHaveBeenCalledTimes(2);
  });
});

describe('stock replenishment', () => {
  it.each([
    { count: 9, listed: ['Low 1', 'Low 2', 'Low 3', 'Low 4', 'Low 5', 'Low 6', 'Low 7', 'Low 8'] },
    { count: 3, listed: ['Low 1', 'Low 2', 'Low 3'] },
  ])('with $count low-stock products lists the first $listed.length', async ({ count, listed }) => {
    answer({ lowStock: count });
    await show();
    expect(products.getLowStockProducts).toHaveBeenCalledWith(8);
    const panel = screen.getByRole('region', { name: 'Stock Replenishment Required' });
    await waitFor(() =>
      expect([...panel.querySelectorAll('tbody tr')].map((r) => r.getAttribute('data-product'))).toEqual(listed),
    );
    expect(within(panel).queryByText('All Stock Normal')).toBeNull();
    // The first product is out of stock (red), the next ones run low (yellow).
    const qty = [...panel.querySelectorAll('tbody tr td.num span')].map((s) => `${s.textContent}:${s.className}`);
    expect(qty.slice(0, 2)).toEqual(['0:tone-red', '1:tone-yellow']);
  });
});

describe('chart axis amounts', () => {
  const rupees = { enabled: false, displayCurrency: 'INR', rates: {} as Record<string, number> };
  it.each([
    { amount: 12_345, state: rupees, label: '₹12k' },
    { amount: 12_500, state: rupees, label: '₹13k' },
    { amount: 400, state: rupees, label: '₹0k' },
    {
      amount: 1_000_000,
      state: { ...rupees, enabled: true, displayCurrency: 'USD', rates: { USD: 0.012 } },
      label: '$12k',
    },
    {
      amount: 1_000_000,
      state: { ...rupees, enabled: true, displayCurrency: 'EUR', rates: { EUR: 0.011 } },
      label: '€11k',
    },
  ])('$amount reads $label', ({ amount, state, label }) => {
    expect(compactAmount(amount, state)).toBe(label);
  });
});
