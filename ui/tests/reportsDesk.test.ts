// @vitest-environment jsdom
// The profit and loss and dead stock screens over the real core: revenue shown net of GST, the
// cost of goods at today's purchase price, and stock idle for 30, 60 or 90 local days at MRP.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CartLine } from '../src/sales/cartStore';
import { loadApp, PINS } from './helpers';

// jsdom's URL resolves file: addresses as http:, so the core's folder is given as a path here.
vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const DAY = 86_400_000;
// Rupee mode, no display currency: whole rupees in the en-IN grouping.
const rupees = (n: number) => `₹${new Intl.NumberFormat('en-IN', { maximumFractionDigits: 0 }).format(n)}`;

type Product = { id: number; name: string; gst_rate: number; mrp: number };
const line = (p: Product, quantity: number, price: number): CartLine => ({
  product_id: p.id,
  product_name: p.name,
  barcode: '',
  barcode_format: 'CODE128',
  image_key: null,
  quantity,
  mrp: p.mrp,
  selling_price: price,
  purchase_price: 0,
  discount: 0,
  gst_rate: p.gst_rate,
  stock_quantity: 100,
});

async function shop() {
  const app = await loadApp();
  await app.database.initDatabase(PINS);
  const call = app.core.callCore;
  const product = async (name: string, stock: number, mrp: number, gstRate = 12, cost = 10): Promise<Product> => ({
    id: await call('addProduct', {
      name,
      short_name: name,
      category: 'General',
      sub_category: '',
      purchase_price: cost,
      mrp,
      selling_price: mrp,
      stock_quantity: stock,
      reorder_point: 1,
      uom: 'PC',
      hsn_code: '6205',
      gst_rate: gstRate,
      company: '',
      brand: '',
      is_quick_add: 0,
    }),
    name,
    gst_rate: gstRate,
    mrp,
  });
  const sale = (lines: CartLine[]) =>
    call('createBill', {
      lines,
      salesmanId: null,
      salesmanName: '',
      commissionPct: 0,
      paymentMode: 'UPI',
      cashReceived: 0,
    });
  const toasts: string[] = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  return { call, product, sale, toasts };
}

const card = (label: string) => screen.getByRole('article', { name: label });
const value = (label: string) => card(label).querySelector('strong')?.textContent;

describe('profit and loss screen', () => {
  it('shows revenue without GST, GST apart, cost at the current purchase price, and reloads only on Generate', async () => {
    const { call, product, sale } = await shop();
    const kurta = await product('Cotton Kurta', 50, 1120, 12, 300);
    const bill = await sale([line(kurta, 2, 1120)]);
    await call('voidBill', (await sale([line(kurta, 5, 1120)])).id, { reason: 'Returned' });
    const taxable = bill.net_amount - bill.gst_amount;
    expect(bill.gst_amount).toBeGreaterThan(0);

    const { ProfitLossScreen } = await import('../src/reports/ProfitLossScreen');
    render(createElement(ProfitLossScreen));
    await screen.findByRole('article', { name: 'Net result' });

    expect(value('Total Revenue')).toBe(rupees(taxable));
    expect(value('GST Collected')).toBe(rupees(bill.gst_amount));
    expect(value('Cost of Goods (COGS)')).toBe(rupees(600));
    expect(value('Gross Profit')).toBe(rupees(taxable - 600));
    expect(card('Cost of Goods (COGS)').getAttribute('title')).toMatch(/current purchase price/);
    const main = card('Net result');
    expect(main.textContent).toContain('NET PROFIT');
    expect(main.textContent).toContain(rupees(taxable - 600));
    expect(main.textContent).toContain(`Operating Margin: ${(((taxable - 600) / taxable) * 100).toFixed(2)}%`);

    // A dearer cost turns the same sale into a loss, once the report is generated again.
    await call('updateProduct', kurta.id, { purchase_price: taxable });
    fireEvent.change(screen.getByLabelText('From date'), { target: { value: '2000-01-01' } });
    expect(value('Total Revenue')).toBe(rupees(taxable));
    expect(main.textContent).toContain('NET PROFIT');
    fireEvent.click(screen.getByRole('button', { name: 'Generate Report' }));
    await waitFor(() => expect(card('Net result').textContent).toContain('NET LOSS'));
    expect(card('Net result').textContent).toContain(rupees(taxable));
    expect(card('Net result').textContent).toContain(`Operating Margin: ${(-100).toFixed(2)}%`);

    // A period that ends before the sale holds nothing.
    fireEvent.change(screen.getByLabelText('To date'), { target: { value: '2000-12-31' } });
    fireEvent.click(screen.getByRole('button', { name: 'Generate Report' }));
    await waitFor(() => expect(value('Total Revenue')).toBe(rupees(0)));
    expect(card('Net result').textContent).toContain('NET PROFIT');
    expect(card('Net result').textContent).toContain('Operating Margin: 0.00%');
  });

  it('keeps the figures shown and says so when a later read fails', async () => {
    vi.resetModules();
    const figures = {
      revenue: 5000,
      gst: 600,
      bills: 2,
      cogs: 3000,
      expenses: 500,
      gross: 2000,
      net: 1500,
      margin: 30,
    };
    const getPnL = vi.fn().mockResolvedValueOnce(figures).mockRejectedValue(new Error('disk gone'));
    vi.doMock('../src/sales/billService', () => ({ getPnL }));
    try {
      const toasts: string[] = [];
      (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
      const { ProfitLossScreen } = await import('../src/reports/ProfitLossScreen');
      render(createElement(ProfitLossScreen));
      await waitFor(() => expect(value('Total Revenue')).toBe(rupees(5000)));
      const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
      fireEvent.click(screen.getByRole('button', { name: 'Generate Report' }));
      await waitFor(() => expect(toasts).toEqual(['error: Failed to load P&L data']));
      expect(logged).toHaveBeenCalledWith('Failed to fetch P&L', expect.any(Error));
      expect(getPnL).toHaveBeenCalledTimes(2);
      await waitFor(() => expect(screen.getByRole('button', { name: 'Generate Report' })).toBeTruthy());
      expect([value('Total Revenue'), value('Operational Expenses')]).toEqual([rupees(5000), rupees(500)]);
      expect(card('Net result').textContent).toContain('Operating Margin: 30.00%');
    } finally {
      vi.doUnmock('../src/sales/billService');
    }
  });
});

describe('dead stock screen', () => {
  beforeEach(() => {
    // jsdom lays nothing out; the list draws the rows that fit in a box of this size.
    vi.spyOn(Element.prototype, 'clientHeight', 'get').mockReturnValue(800);
    vi.spyOn(Element.prototype, 'clientWidth', 'get').mockReturnValue(1000);
  });

  const rows = () =>
    [...document.querySelectorAll('tr[data-product]')].map((r) =>
      [...r.querySelectorAll('td')].map((c) => c.textContent),
    );
  const figure = (name: string) => document.querySelector(`[data-figure="${name}"]`)?.textContent;

  it('lists stock idle for the chosen days, longest first, valued at MRP', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const today = new Date();
    today.setHours(12, 0, 0, 0);
    vi.setSystemTime(today.getTime() - 100 * DAY);
    const { product, sale } = await shop();
    const never = await product('Brass Lamp', 3, 100);
    const old = await product('Silk Scarf', 2, 50);
    const recent = await product('Jute Bag', 5, 10);
    await product('Sold Out Shawl', 0, 900);
    vi.setSystemTime(today.getTime() - 65 * DAY);
    await sale([line(old, 1, 50)]);
    vi.setSystemTime(today.getTime() - 35 * DAY);
    await sale([line(recent, 1, 10)]);
    vi.setSystemTime(today.getTime());
    const dayOf = (msAgo: number) => new Date(today.getTime() - msAgo).toLocaleDateString('en-CA');
    expect(never.id).toBeGreaterThan(0);

    const { DeadStockScreen } = await import('../src/reports/DeadStockScreen');
    render(createElement(DeadStockScreen));
    await waitFor(() => expect(rows()).toHaveLength(5));
    // The two demo products of a new database were made with the rest, 100 days ago.
    const demo = [
      ['Classic White T-Shirt', '50 units', rupees(499), rupees(24950), 'Never Sold', '100 Days'],
      ['Blue Denim Jeans', '30 units', rupees(1499), rupees(44970), 'Never Sold', '100 Days'],
    ];
    expect(rows()).toEqual([
      ...demo,
      ['Brass Lamp', '3 units', rupees(100), rupees(300), 'Never Sold', '100 Days'],
      ['Silk Scarf', '1 units', rupees(50), rupees(50), dayOf(65 * DAY), '65 Days'],
      ['Jute Bag', '4 units', rupees(10), rupees(40), dayOf(35 * DAY), '35 Days'],
    ]);
    expect([figure('capital'), figure('count')]).toEqual([rupees(69920 + 390), '5']);
    const choices = within(screen.getByRole('group', { name: 'Idle for' }));
    expect(choices.getByRole('button', { name: '30+ Days' }).getAttribute('aria-pressed')).toBe('true');

    fireEvent.click(choices.getByRole('button', { name: '60+ Days' }));
    await waitFor(() => expect(rows().map((r) => r[0])).toEqual([demo[0][0], demo[1][0], 'Brass Lamp', 'Silk Scarf']));
    expect([figure('capital'), figure('count')]).toEqual([rupees(69920 + 350), '4']);

    fireEvent.click(choices.getByRole('button', { name: '90+ Days' }));
    await waitFor(() => expect(rows().map((r) => r[0])).toEqual([demo[0][0], demo[1][0], 'Brass Lamp']));
    expect(choices.getByRole('button', { name: '90+ Days' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('praises a shop without idle stock', async () => {
    const { product } = await shop();
    await product('Fresh Stock', 5, 100);
    const { DeadStockScreen } = await import('../src/reports/DeadStockScreen');
    render(createElement(DeadStockScreen));
    await screen.findByText('Great job!');
    expect(screen.getByText('No dead stock found for the selected filter.')).toBeTruthy();
    expect([figure('capital'), figure('count')]).toEqual([rupees(0), '0']);
  });
});
