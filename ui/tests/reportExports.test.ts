// The reports screen's export sheets and the figures its tabs derive from the core's answers.
import { describe, expect, it } from 'vitest';
import {
  buildGstr1Sheet,
  buildGstr3bSheet,
  GSTR1_HEAD,
  gstr1Row,
  gstr3bRows,
  inputTaxCredit,
  ITC_ROW_LABEL,
} from '../src/reports/reportExports';
import { EMPTY_DASHBOARD } from '../src/dashboard/dashboardData';
import type { Gstr1Bill } from '../src/reports/reportService';
import {
  dayFigures,
  defaultPeriod,
  heatColour,
  heatmapCells,
  heatmapRows,
  hourBars,
  INITIAL_PROFIT_SORT,
  marginTone,
  nextProfitSort,
  pnlFigures,
  profitTable,
  type ProfitSort,
} from '../src/reports/reportsData';
import type { ProductProfitability, SalesmanPerformance, TodayStats } from '../src/sales/billService';

/** Cells as the sheet writes them: each one quoted. */
const q = (cells: readonly string[]) => cells.map((c) => `"${c}"`);

// Noon in the shop (06:30 UTC): the same calendar day in any zone a test machine is likely in.
const bill = (fields: Partial<Gstr1Bill>): Gstr1Bill => ({
  bill_number: 'BILL-00001',
  created_at: '2026-11-15 06:30:00',
  customer_state: 'Karnataka',
  net_amount: 0,
  gst_amount: 0,
  inter_state: false,
  ...fields,
});

describe('GSTR-1 sheet', () => {
  it.each([
    [
      'a local bill splits its tax into central and state halves',
      bill({ net_amount: 118, gst_amount: 18 }),
      ['BILL-00001', '15/11/2026', 'Local State', 'N', '100.00', '18', '9.00', '9.00', '0.00', '18.00', '118.00'],
    ],
    [
      'an inter-state bill gives its tax as IGST and names its state',
      bill({ net_amount: 1120, gst_amount: 120, customer_state: 'Tamil Nadu', inter_state: true }),
      ['BILL-00001', '15/11/2026', 'Tamil Nadu', 'N', '1000.00', '12', '0.00', '0.00', '120.00', '120.00', '1120.00'],
    ],
    [
      'a bill without tax has rate 0',
      bill({ net_amount: 50, gst_amount: 0 }),
      ['BILL-00001', '15/11/2026', 'Local State', 'N', '50.00', '0', '0.00', '0.00', '0.00', '0.00', '50.00'],
    ],
    [
      'half a paisa of tax per head rounds up, as the core rounds',
      bill({ net_amount: 10.21, gst_amount: 0.01 }),
      ['BILL-00001', '15/11/2026', 'Local State', 'N', '10.20', '0', '0.01', '0.01', '0.00', '0.01', '10.21'],
    ],
  ])('%s', (_, row, cells) => {
    expect(gstr1Row(row)).toEqual(q(cells));
  });

  it('is a quoted, comma-separated sheet with a byte-order mark, newest bill first as given', () => {
    const text = buildGstr1Sheet([
      bill({ bill_number: 'BILL-00002', net_amount: 118, gst_amount: 18 }),
      bill({ net_amount: 105, gst_amount: 5 }),
    ]);
    expect(text.startsWith('\uFEFF"Invoice Number","Invoice Date","POS (State)"')).toBe(true);
    const lines = text.slice(1).split('\n');
    expect(lines).toHaveLength(3);
    expect(lines[0].split(',')).toHaveLength(GSTR1_HEAD.length);
    expect(lines[1]).toBe(
      '"BILL-00002","15/11/2026","Local State","N","100.00","18","9.00","9.00","0.00","18.00","118.00"',
    );
    expect(lines[2].startsWith('"BILL-00001"')).toBe(true);
  });

  it('keeps a hostile bill number or state as text and a negative amount as a number', () => {
    const row = gstr1Row(
      bill({
        bill_number: '=HYPERLINK("http://x","y")',
        customer_state: '@SUM(A1)',
        inter_state: true,
        net_amount: -118,
        gst_amount: -18,
      }),
    );
    expect(row[0]).toBe('"\'=HYPERLINK(""http://x"",""y"")"');
    expect(row[2]).toBe('"\'@SUM(A1)"');
    expect(row.slice(4)).toEqual(q(['-100.00', '0', '0.00', '0.00', '-18.00', '-18.00', '-118.00']));
  });
});

describe('GSTR-3B summary', () => {
  it.each([
    ['1180 under Utilities', [{ category: 'Utilities', amount: 1180 }], 180],
    ['Marketing at 18%', [{ category: 'Marketing', amount: 118 }], 18],
    ['Miscellaneous at 5%', [{ category: 'Miscellaneous', amount: 105 }], 5],
    [
      'rent and salaries claim nothing',
      [
        { category: 'Rent', amount: 20000 },
        { category: 'Salaries', amount: 9000 },
      ],
      0,
    ],
    [
      'a mix adds up',
      [
        { category: 'Utilities', amount: 1180 },
        { category: 'Rent', amount: 5000 },
        { category: 'Miscellaneous', amount: 210 },
      ],
      190,
    ],
    ['no expenses', [], 0],
  ])('input tax credit: %s', (_, expenses, credit) => {
    expect(inputTaxCredit(expenses)).toBeCloseTo(credit, 9);
  });

  it('lays out outward tax, the estimated credit and the net payable in eighteen rows', () => {
    const rows = gstr3bRows(
      '2026-11-01',
      '2026-11-30',
      { taxable: 1000, gst: 180 },
      inputTaxCredit([{ category: 'Utilities', amount: 1180 }]),
    );
    expect(rows).toHaveLength(18);
    expect(rows[0]).toEqual(q(['GSTR-3B Return Summary', 'Period: 2026-11-01 to 2026-11-30']));
    expect([rows[1], rows[7], rows[14]]).toEqual([[], [], []]);
    expect(rows[4]).toEqual(
      q([
        '(a) Outward taxable supplies (other than zero rated, nil rated and exempted)',
        '1000.00',
        '0.00',
        '90.00',
        '90.00',
      ]),
    );
    expect(rows[12]).toEqual(q([ITC_ROW_LABEL, '0.00', '90.00', '90.00']));
    expect(rows[12][0]).toContain('check against supplier invoices');
    expect(rows[13]).toEqual(q(['Total Eligible Input Tax Credit', '0.00', '90.00', '90.00']));
    expect(rows[16]).toEqual(q(['CGST Tax Net Payable', '0.00']));
    expect(rows[17]).toEqual(q(['SGST Tax Net Payable', '0.00']));
  });

  it.each([
    ['credit below the tax', 180, 100, '40.00'],
    ['credit equal to the tax', 180, 180, '0.00'],
    ['credit above the tax never gives a refund line', 18, 180, '0.00'],
  ])('net payable: %s', (_, gst, itc, payable) => {
    const rows = gstr3bRows('a', 'b', { taxable: 100, gst }, itc);
    expect(rows[16][1]).toBe(`"${payable}"`);
    expect(rows[17][1]).toBe(`"${payable}"`);
  });

  it('as a sheet, empty rows are empty lines', () => {
    const lines = buildGstr3bSheet('2026-11-01', '2026-11-30', { taxable: 0, gst: 0 }, 0).split('\n');
    expect(lines).toHaveLength(18);
    expect(lines[0]).toBe('\uFEFF"GSTR-3B Return Summary","Period: 2026-11-01 to 2026-11-30"');
    expect([lines[1], lines[7], lines[14]]).toEqual(['', '', '']);
  });
});

describe('sales heat map', () => {
  it.each([
    ['31 days from a Tuesday', '2026-12-01', '2026-12-31', [7, 7, 7, 7, 3]],
    ['one day', '2026-11-30', '2026-11-30', [1]],
    ['a leap February across the month end', '2028-02-26', '2028-03-04', [7, 1]],
    ['a year-end', '2026-12-29', '2027-01-02', [5]],
  ])('%s', (_, from, to, sizes) => {
    const cells = heatmapCells(from, to, []);
    expect(heatmapRows(cells).map((r) => r.length)).toEqual(sizes);
    expect(cells[0].date).toBe(from);
    expect(cells[cells.length - 1].date).toBe(to);
  });

  it('matches each day to its sales by date text and leaves the others at zero', () => {
    const cells = heatmapCells('2028-02-28', '2028-03-01', [
      { date: '2028-02-29', sales: 5200, count: 3 },
      { date: '2028-03-05', sales: 999, count: 1 },
    ]);
    expect(cells).toEqual([
      { date: '2028-02-28', sales: 0, count: 0 },
      { date: '2028-02-29', sales: 5200, count: 3 },
      { date: '2028-03-01', sales: 0, count: 0 },
    ]);
  });

  it.each([
    [0, 'var(--bg-tertiary)'],
    [1, 'rgba(22, 163, 74, 0.15)'],
    [1499.99, 'rgba(22, 163, 74, 0.15)'],
    [1500, 'rgba(22, 163, 74, 0.4)'],
    [3999, 'rgba(22, 163, 74, 0.4)'],
    [4000, 'rgba(22, 163, 74, 0.7)'],
    [7999.5, 'rgba(22, 163, 74, 0.7)'],
    [8000, 'var(--green)'],
  ])('sales %s shade %s', (sales, colour) => {
    expect(heatColour(sales)).toBe(colour);
  });
});

const product = (id: number, name: string, buy: number, sell: number, units: number): ProductProfitability => ({
  id,
  name,
  category: 'General',
  purchase_price: buy,
  selling_price: sell,
  units_sold: units,
  revenue: sell * units,
});

describe('product profitability', () => {
  const rows = [
    product(1, 'Amul Butter', 240, 275, 10), // profit 350, margin 12.7
    product(2, 'Tata Salt', 20, 28, 40), // profit 320, margin 28.6
    product(3, 'Old Stock Soap', 30, 45, 0), // sold only before the period
    product(4, 'Free Sample', 0, 0, 5),
  ];
  const names = (sort: ProfitSort, search = '') => profitTable(rows, search, sort).map((r) => r.name);

  it.each<[string, ProfitSort, string[]]>([
    ['quantity, most first', INITIAL_PROFIT_SORT, ['Tata Salt', 'Amul Butter', 'Free Sample', 'Old Stock Soap']],
    [
      'revenue, least first',
      { column: 'revenue', direction: 'asc' },
      ['Old Stock Soap', 'Free Sample', 'Tata Salt', 'Amul Butter'],
    ],
    [
      'profit, most first',
      { column: 'profit', direction: 'desc' },
      ['Amul Butter', 'Tata Salt', 'Old Stock Soap', 'Free Sample'],
    ],
    [
      'margin, most first',
      { column: 'margin', direction: 'desc' },
      ['Old Stock Soap', 'Tata Salt', 'Amul Butter', 'Free Sample'],
    ],
  ])('sorts by %s', (_, sort, expected) => {
    expect(names(sort)).toEqual(expected);
  });

  it('a product sold only before the period shows 0 units and 0 profit; no price means 0 margin', () => {
    const table = profitTable(rows, '', INITIAL_PROFIT_SORT);
    expect(table.find((r) => r.id === 3)).toMatchObject({ units_sold: 0, profit: 0 });
    expect(table.find((r) => r.id === 3)?.margin).toBeCloseTo(33.33, 2);
    expect(table.find((r) => r.id === 4)).toMatchObject({ profit: 0, margin: 0 });
  });

  it('search keeps names holding the text in any case', () => {
    expect(names(INITIAL_PROFIT_SORT, 'SALT')).toEqual(['Tata Salt']);
    expect(names(INITIAL_PROFIT_SORT, 's')).toEqual(['Tata Salt', 'Free Sample', 'Old Stock Soap']);
    expect(names(INITIAL_PROFIT_SORT, 'ghee')).toEqual([]);
  });

  it.each<[ProfitSort, 'units_sold' | 'revenue' | 'profit' | 'margin', ProfitSort]>([
    [INITIAL_PROFIT_SORT, 'units_sold', { column: 'units_sold', direction: 'asc' }],
    [{ column: 'units_sold', direction: 'asc' }, 'units_sold', { column: 'units_sold', direction: 'desc' }],
    [INITIAL_PROFIT_SORT, 'profit', { column: 'profit', direction: 'desc' }],
    [{ column: 'margin', direction: 'asc' }, 'revenue', { column: 'revenue', direction: 'desc' }],
  ])('from %j, a click on %s sorts %j', (current, clicked, next) => {
    expect(nextProfitSort(current, clicked)).toEqual(next);
  });

  it.each([
    [25.1, 'green'],
    [25, 'accent'],
    [15.1, 'accent'],
    [15, 'yellow'],
    [-4, 'yellow'],
  ])('margin %s is shown %s', (margin, tone) => {
    expect(marginTone(margin)).toBe(tone);
  });
});

const stats = (fields: Partial<TodayStats>): TodayStats => ({ ...EMPTY_DASHBOARD.stats, ...fields });
const salesman = (name: string, sales: number, bills: number, commission: number): SalesmanPerformance => ({
  salesman_id: 1,
  salesman_name: name,
  total_sales: sales,
  bill_count: bills,
  avg_bill: sales / bills,
  commission_pct: 1,
  commission_earned: commission,
});

describe('day and period figures', () => {
  it.each([
    [
      'the salesmen add up',
      [salesman('Ravi', 1000, 2, 10), salesman('Asha', 500, 1, 5)],
      stats({ total_sales: 1800, total_bills: 4, total_commission: 15, total_gst: 90 }),
      { revenue: 1500, bills: 3, commission: 15, gst: 90 },
    ],
    [
      'every bill without a salesman falls back to the day figures',
      [],
      stats({ total_sales: 1800, total_bills: 4, total_commission: 0, total_gst: 90 }),
      { revenue: 1800, bills: 4, commission: 0, gst: 90 },
    ],
    ['no day figures at all', [], null, { revenue: 0, bills: 0, commission: 0, gst: 0 }],
  ])('%s', (_, team, day, figures) => {
    expect(dayFigures(team, day)).toEqual(figures);
  });

  it('hours: only those with sales, or all 24 at zero for a day without rows', () => {
    expect(
      hourBars([
        { hour: 9, sales: 0, bills: 0 },
        { hour: 13, sales: 420, bills: 2 },
      ]),
    ).toEqual([{ hour: '13:00', sales: 420, bills: 2 }]);
    const empty = hourBars([]);
    expect(empty).toHaveLength(24);
    expect([empty[0].hour, empty[23].hour, empty.every((h) => h.sales === 0)]).toEqual(['00:00', '23:00', true]);
  });

  it('profit and loss falls back to daily sales and period cost when its own read failed', () => {
    const daily = [
      { date: '2026-11-01', sales: 600, count: 2 },
      { date: '2026-11-02', sales: 400, count: 1 },
    ];
    expect(pnlFigures(null, daily, 700)).toEqual({
      revenue: 1000,
      gst: 0,
      bills: 3,
      cogs: 700,
      expenses: 0,
      gross: 300,
      net: 300,
      margin: 30,
    });
    const own = { revenue: 1, gst: 2, bills: 3, cogs: 4, expenses: 5, gross: 6, net: 7, margin: 8 };
    expect(pnlFigures(own, daily, 700)).toBe(own);
  });

  it.each([
    ['midday', new Date(2026, 11, 17, 12, 0), { from: '2026-11-17', to: '2026-12-17' }],
    ['just after local midnight', new Date(2026, 11, 17, 0, 10), { from: '2026-11-17', to: '2026-12-17' }],
    ['across a year', new Date(2027, 0, 5, 23, 55), { from: '2026-12-06', to: '2027-01-05' }],
  ])('the first period ends today, local, and starts 30 days earlier: %s', (_, now, period) => {
    expect(defaultPeriod(now)).toEqual(period);
  });
});
