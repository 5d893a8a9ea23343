// Expenses and the monthly budget of each category. A category is kept on an expense as its id
// written as text (as this screen stores it) or as its name; both count as that category.
import { callCore } from '../data/core';

/** An `expense_categories` row; `limit` is the monthly budget in rupees, 0 for none. */
export interface ExpenseCategory {
  id: number;
  name: string;
  limit: number;
}

export type PaymentMode = 'CASH' | 'UPI' | 'CARD' | 'BANK_TRANSFER';

/** An `expenses` row as the lists return it: `category` is the category's name. */
export interface Expense {
  id: number;
  title: string;
  amount: number;
  category: string;
  payment_mode: string;
  /** The expense's day, YYYY-MM-DD. */
  date: string;
  expense_date: string | null;
  reference_number: string | null;
  notes: string | null;
  description: string | null;
  created_at: string;
}

export interface NewExpense {
  amount: number;
  /** The category's id as text, or its name. */
  category: string;
  title?: string;
  description?: string;
  notes?: string;
  payment_mode?: PaymentMode;
  /** YYYY-MM-DD; the shop's local today when absent or empty. */
  date?: string;
  reference_number?: string;
}

/** The answer of `addExpense` when the category's month is now over its budget. */
export interface BudgetWarning {
  warning: string;
}

export interface CategoryTotal {
  category: string;
  total: number;
}

export interface ExpensesToday {
  total: number;
  items: Expense[];
}

export const getExpenseCategories = () => callCore('getExpenseCategories');
/** Newest day first; a bound or category left out (or "All") does not filter. */
export const getExpenses = (from?: string | null, to?: string | null, category?: string | null) =>
  callCore('getExpenses', from ?? null, to ?? null, category ?? null);
/** Saves the expense; a budget warning when its category's month is now over the limit, else null. */
export const addExpense = (expense: NewExpense) => callCore('addExpense', expense);
export const getTodayExpensesTotal = () => callCore('getTodayExpensesTotal');
/** Today's (local) expenses and their sum. */
export const getExpensesToday = (): Promise<ExpensesToday> => callCore('getExpensesToday');
export const getExpensesTotalForDate = (date: string) => callCore('getExpensesTotalForDate', date);
/** Spending per category name over from..to (YYYY-MM-DD, inclusive), largest first. */
export const getExpensesByCategory = (from: string, to: string) => callCore('getExpensesByCategory', from, to);
