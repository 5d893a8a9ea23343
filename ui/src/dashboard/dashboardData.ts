// What the owner's dashboard reads on each refresh, and the figures it derives from the answers.
import { getExpensesToday } from '../expenses/expenseService';
import { getLowStockProducts, type Product } from '../inventory/productService';
import {
  getLast7DaysSales,
  getSalesmanPerformance,
  getTodayStats,
  getTopProducts,
  type DaySales,
  type SalesmanPerformance,
  type TodayStats,
  type TopProduct,
} from '../sales/billService';
import { convertAmount, currencySymbolOf, shownCurrency, type CurrencyState } from '../shared/currency';

/** "Stock Replenishment Required" lists this many; the read asks for no more. */
export const LOW_STOCK_SHOWN = 8;

export interface DashboardData {
  stats: TodayStats;
  topProducts: TopProduct[];
  week: DaySales[];
  team: SalesmanPerformance[];
  lowStock: Product[];
  expenses: { total: number; count: number };
}

export const EMPTY_DASHBOARD: DashboardData = {
  stats: {
    total_sales: 0,
    total_bills: 0,
    total_items: 0,
    avg_bill: 0,
    total_discount: 0,
    total_gst: 0,
    total_commission: 0,
    highest_bill: 0,
  },
  topProducts: [],
  week: [],
  team: [],
  lowStock: [],
  expenses: { total: 0, count: 0 },
};

/** The six reads, issued together; rejects when any of them fails, so no half-new figures show. */
export async function readDashboard(): Promise<DashboardData> {
  const [stats, topProducts, week, team, lowStock, expenses] = await Promise.all([
    getTodayStats(),
    getTopProducts(),
    getLast7DaysSales(),
    getSalesmanPerformance(),
    getLowStockProducts(LOW_STOCK_SHOWN),
    getExpensesToday(),
  ]);
  return {
    stats,
    topProducts,
    week,
    team,
    lowStock,
    expenses: { total: expenses.total, count: expenses.items.length },
  };
}

export interface NetProfit {
  /** The absolute amount shown; the sign is `negative`. */
  amount: number;
  negative: boolean;
  /** Net profit over sales in percent with one decimal; "0.0" without sales. */
  margin: string;
}

export function netProfit(sales: number, expenses: number): NetProfit {
  const net = sales - expenses;
  return {
    amount: Math.abs(net),
    negative: net < 0,
    margin: sales === 0 ? '0.0' : ((net / sales) * 100).toFixed(1),
  };
}

/**
 * Chart axis labels: "₹12k" (or "₹1.5k" with one decimal), or the display currency's narrow
 * symbol over the converted amount.
 */
export function compactAmount(
  rupees: number,
  state: Pick<CurrencyState, 'enabled' | 'displayCurrency' | 'rates'>,
  decimals = 0,
): string {
  const code = shownCurrency(state);
  if (!state.enabled || code === 'INR') return `₹${(rupees / 1000).toFixed(decimals)}k`;
  const converted = convertAmount(rupees, state.rates, code);
  return `${currencySymbolOf(code)}${(converted / 1000).toFixed(decimals)}k`;
}

/** A stored "YYYY-MM-DD" as the chart's "MM-DD". */
export const monthAndDay = (date: string): string => date.slice(5);
