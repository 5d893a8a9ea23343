// The " New Expense" dialog's fields, their checks, and the local calendar days the screen uses.
import type { NewExpense, PaymentMode } from './expenseService';
import { localIsoDate } from '../shared/stamp';

export interface ExpenseForm {
  amount: string;
  /** The category's id as text; empty until one is chosen. */
  category: string;
  description: string;
  paymentMode: PaymentMode;
}

export const EMPTY_EXPENSE_FORM: ExpenseForm = { amount: '', category: '', description: '', paymentMode: 'CASH' };

export const PAYMENT_MODES: ReadonlyArray<{ value: PaymentMode; label: string }> = [
  { value: 'CASH', label: 'CASH' },
  { value: 'UPI', label: 'UPI' },
  { value: 'CARD', label: 'CARD' },
  { value: 'BANK_TRANSFER', label: 'BANK TRANSFER' },
];

/** The first and last local day of the instant's calendar month. */
export function monthBounds(at: Date): { from: string; to: string } {
  const last = new Date(at.getFullYear(), at.getMonth() + 1, 0);
  return { from: localIsoDate(new Date(at.getFullYear(), at.getMonth(), 1)), to: localIsoDate(last) };
}

// A plain decimal, signed or not: "1e3", "0x10" and "1,000" are not amounts a person types here.
const AMOUNT = /^[-+]?(\d+(\.\d*)?|\.\d+)$/;

/** The expense to record, or the message that stops it. Zero and negative amounts are kept as typed. */
export function expenseOfForm(form: ExpenseForm, today: string): { expense: NewExpense } | { error: string } {
  const amount = form.amount.trim();
  if (amount === '' || form.category === '' || form.description.trim() === '') {
    return { error: 'Please fill all required fields' };
  }
  if (!AMOUNT.test(amount)) return { error: 'Please enter a valid amount' };
  return {
    expense: {
      amount: Number(amount),
      title: form.description,
      category: form.category,
      payment_mode: form.paymentMode,
      date: today,
      notes: '',
    },
  };
}
