// What the reports screen reads for a period, each read with its own fall-back, and the figures
// its tabs derive from the answers.
import { getRFMTagCounts, type RfmTagCount } from '../customers/customerService';
import { getLoyaltyConfig } from '../customers/loyaltyService';
import { getExpensesByCategory, type CategoryTotal } from '../expenses/expenseService';
import {
  getCOGSForDate,
  getCOGSForPeriod,
  getDailySalesForPeriod,
  getGSTSummaryForPeriod,
  getHourlySales,
  getLoyaltyTopRedeemers,
  getPnL,
  getProductProfitability,
  getSalesmanPerformance,
  getTodayStats,
  getTopProducts,
  type BillTopRedeemer,
  type DailySales,
  type GstSummaryForPeriod,
  type HourlySales,
  type ProductProfitability,
  type ProfitAndLoss,
  type SalesmanPerformance,
  type TodayStats,
  type TopProduct,
} from '../sales/billService';
import { localIsoDate } from '../shared/stamp';

export const RELOAD_INTERVAL_MS = 30_000;
// A point's worth when the loyalty settings cannot be read: the shipped default.
export const FALLBACK_RUPEES_PER_POINT = 0.25;

export interface ReportsData {
  stats: TodayStats | null;
  team: SalesmanPerformance[];
  topProducts: TopProduct[];
  hourly: HourlySales[];
  dayCogs: number;
  periodCogs: number;
  daily: DailySales[];
  gst: GstSummaryForPeriod | null;
  profitability: ProductProfitability[];
  segments: RfmTagCount[];
  redeemers: BillTopRedeemer[];
  expensesByCategory: CategoryTotal[];
  pnl: ProfitAndLoss | null;
  rupeesPerPoint: number;
}

export const EMPTY_REPORTS: ReportsData = {
  stats: null,
  team: [],
  topProducts: [],
  hourly: [],
  dayCogs: 0,
  periodCogs: 0,
  daily: [],
  gst: null,
  profitability: [],
  segments: [],
  redeemers: [],
  expensesByCategory: [],
  pnl: null,
  rupeesPerPoint: FALLBACK_RUPEES_PER_POINT,
};

/** The period shown first: the local day 30 days (720 hours) ago up to today, both local. */
export function defaultPeriod(now: Date = new Date()): { from: string; to: string } {
  return { from: localIsoDate(new Date(now.getTime() - 720 * 3600_000)), to: localIsoDate(now) };
}

const settled = <T>(r: PromiseSettledResult<T>, fallBack: T): T => (r.status === 'fulfilled' ? r.value : fallBack);

/**
 * Every read of a load, started together; a read that fails gives its fall-back, so one failure
 * never hides the other figures. The day figures are those of `to`.
 */
export async function readReports(from: string, to: string): Promise<ReportsData> {
  const r = await Promise.allSettled([
    getTodayStats(to),
    getSalesmanPerformance(to),
    getTopProducts(to),
    getHourlySales(to),
    getCOGSForDate(to),
    getCOGSForPeriod(from, to),
    getDailySalesForPeriod(from, to),
    getGSTSummaryForPeriod(from, to),
    getProductProfitability(from, to),
    getRFMTagCounts(),
    getLoyaltyTopRedeemers(),
    getExpensesByCategory(from, to),
    getPnL(from, to),
    getLoyaltyConfig(),
  ] as const);
  const rate = settled(r[13], null)?.rupees_per_point;
  return {
    stats: settled(r[0], null),
    team: settled(r[1], []),
    topProducts: settled(r[2], []),
    hourly: settled(r[3], []),
    dayCogs: settled(r[4], 0),
    periodCogs: settled(r[5], 0),
    daily: settled(r[6], []),
    gst: settled(r[7], null),
    profitability: settled(r[8], []),
    segments: settled(r[9], []),
    redeemers: settled(r[10], []),
    expensesByCategory: settled(r[11], []),
    pnl: settled(r[12], null),
    rupeesPerPoint: typeof rate === 'number' && Number.isFinite(rate) ? rate : FALLBACK_RUPEES_PER_POINT,
  };
}

export interface DayFigures {
  revenue: number;
  bills: number;
  commission: number;
  gst: number;
}

/** The day cards: the salesmen's totals, or the day's own figures when no salesman sold. */
export function dayFigures(team: readonly SalesmanPerformance[], stats: TodayStats | null): DayFigures {
  const sum = (pick: (s: SalesmanPerformance) => number) => team.reduce((t, s) => t + pick(s), 0);
  const revenue = sum((s) => s.total_sales);
  const bills = sum((s) => s.bill_count);
  const commission = sum((s) => s.commission_earned);
  return {
    revenue: revenue === 0 ? (stats?.total_sales ?? 0) : revenue,
    bills: bills === 0 ? (stats?.total_bills ?? 0) : bills,
    commission: commission === 0 ? (stats?.total_commission ?? 0) : commission,
    gst: stats?.total_gst ?? 0,
  };
}

export interface HourBar {
  hour: string;
  sales: number;
  bills: number;
}

const hourLabel = (h: number) => `${String(h).padStart(2, '0')}:00`;

/** Hours with sales; all 24 at zero when the day has no hourly rows at all. */
export function hourBars(rows: readonly HourlySales[]): HourBar[] {
  if (rows.length === 0) return Array.from({ length: 24 }, (_, h) => ({ hour: hourLabel(h), sales: 0, bills: 0 }));
  return rows.filter((r) => r.sales > 0).map((r) => ({ hour: hourLabel(r.hour), sales: r.sales, bills: r.bills }));
}

/**
 * The P&L tab's figures: the core's, or when that read failed, the period's daily sales and
 * cost of goods, with no expenses.
 */
export function pnlFigures(pnl: ProfitAndLoss | null, daily: readonly DailySales[], periodCogs: number): ProfitAndLoss {
  if (pnl) return pnl;
  const revenue = daily.reduce((t, d) => t + d.sales, 0);
  const gross = revenue - periodCogs;
  return {
    revenue,
    gst: 0,
    bills: daily.reduce((t, d) => t + d.count, 0),
    cogs: periodCogs,
    expenses: 0,
    gross,
    net: gross,
    margin: revenue === 0 ? 0 : (gross / revenue) * 100,
  };
}

/** Adds whole days to a "YYYY-MM-DD" calendar date. */
export function addDays(date: string, days: number): string {
  const [y, m, d] = date.split('-').map(Number);
  return new Date(Date.UTC(y, m - 1, d + days)).toISOString().slice(0, 10);
}

export interface HeatCell {
  date: string;
  sales: number;
  count: number;
}

/** One cell per calendar day from `from` to `to`, matched to the daily sales by date text. */
export function heatmapCells(from: string, to: string, daily: readonly DailySales[]): HeatCell[] {
  const byDate = new Map(daily.map((d) => [d.date, d]));
  const cells: HeatCell[] = [];
  for (let date = from; date <= to; date = addDays(date, 1)) {
    const day = byDate.get(date);
    cells.push({ date, sales: day?.sales ?? 0, count: day?.count ?? 0 });
  }
  return cells;
}

/** Seven cells to a row, the first row starting at the period's first day. */
export function heatmapRows<T>(cells: readonly T[]): T[][] {
  const rows: T[][] = [];
  for (let i = 0; i < cells.length; i += 7) rows.push(cells.slice(i, i + 7));
  return rows;
}

export const HEAT_COLOURS = [
  'var(--bg-tertiary)',
  'rgba(22, 163, 74, 0.15)',
  'rgba(22, 163, 74, 0.4)',
  'rgba(22, 163, 74, 0.7)',
  'var(--green)',
] as const;

export function heatColour(sales: number): string {
  if (sales <= 0) return HEAT_COLOURS[0];
  if (sales < 1500) return HEAT_COLOURS[1];
  if (sales < 4000) return HEAT_COLOURS[2];
  if (sales < 8000) return HEAT_COLOURS[3];
  return HEAT_COLOURS[4];
}

/** "5 Mar": the day of the month and the short month name, en-IN. */
export function dayAndMonth(date: string): string {
  const [y, m, d] = date.split('-').map(Number);
  return `${d} ${new Date(Date.UTC(y, m - 1, d)).toLocaleString('en-IN', { month: 'short', timeZone: 'UTC' })}`;
}

export type ProfitSortColumn = 'units_sold' | 'revenue' | 'profit' | 'margin';
export interface ProfitSort {
  column: ProfitSortColumn;
  direction: 'asc' | 'desc';
}
export const INITIAL_PROFIT_SORT: ProfitSort = { column: 'units_sold', direction: 'desc' };

export type ProfitRow = ProductProfitability & { profit: number; margin: number };

export function profitRow(p: ProductProfitability): ProfitRow {
  const unit = p.selling_price - p.purchase_price;
  return { ...p, profit: unit * p.units_sold, margin: p.selling_price === 0 ? 0 : (unit / p.selling_price) * 100 };
}

/** A click on a column head: a new column sorts descending, the sorted one flips. */
export function nextProfitSort(current: ProfitSort, clicked: ProfitSortColumn): ProfitSort {
  if (current.column !== clicked) return { column: clicked, direction: 'desc' };
  return { column: clicked, direction: current.direction === 'desc' ? 'asc' : 'desc' };
}

/** The products whose name holds `search` (any case), sorted as asked. */
export function profitTable(rows: readonly ProductProfitability[], search: string, sort: ProfitSort): ProfitRow[] {
  const needle = search.toLowerCase();
  const sign = sort.direction === 'asc' ? 1 : -1;
  return rows
    .filter((p) => p.name.toLowerCase().includes(needle))
    .map(profitRow)
    .sort((a, b) => sign * (a[sort.column] - b[sort.column]));
}

export function marginTone(margin: number): 'green' | 'accent' | 'yellow' {
  if (margin > 25) return 'green';
  if (margin > 15) return 'accent';
  return 'yellow';
}

/** Rupees a redemption of `points` was worth at the configured point value. */
export const cashSaved = (points: number, rupeesPerPoint: number) => points * rupeesPerPoint;
