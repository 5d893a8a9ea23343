// @vitest-environment jsdom
// The expenses screen over the real core: the dialog's checks, and a budget overrun shown as an
// error while the expense is still saved.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadApp, PINS } from './helpers';

// jsdom's URL resolves file: addresses as http:, so the core's folder is given as a path here.
vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

afterEach(cleanup);

async function openScreen() {
  const { core } = await loadApp();
  await core.openNew(false, PINS);
  await core.callCore('seedExpenseCategories');
  const toasts: string[] = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  const { ExpensesScreen } = await import('../src/expenses/ExpensesScreen');
  render(createElement(ExpensesScreen));
  await waitFor(() => expect(screen.getByLabelText('Active Categories').textContent).toContain('6'));
  const stored = () => core.callCore('getExpenses', null, null, null);
  return { toasts, stored };
}

const dialog = () => screen.getByRole('dialog', { name: 'New Expense' });

async function record(amount: string, category: string, description: string, mode?: string) {
  fireEvent.click(screen.getByRole('button', { name: 'RECORD EXPENSE' }));
  const d = dialog();
  fireEvent.change(within(d).getByLabelText('Amount (₹)'), { target: { value: amount } });
  if (category !== '') {
    const select = within(d).getByLabelText<HTMLSelectElement>('Category');
    const option = await within(select).findByRole('option', { name: new RegExp(`^${category} \\(Budget: `) });
    fireEvent.change(select, { target: { value: (option as HTMLOptionElement).value } });
  }
  fireEvent.change(within(d).getByLabelText('Description'), { target: { value: description } });
  if (mode) fireEvent.change(within(d).getByLabelText('Payment Mode'), { target: { value: mode } });
  fireEvent.click(within(d).getByRole('button', { name: 'SAVE EXPENSE' }));
}

describe('expenses screen', () => {
  it.each([
    ['', 'RENT', 'Shop rent', 'Please fill all required fields'],
    ['5000', '', 'Shop rent', 'Please fill all required fields'],
    ['5000', 'RENT', '   ', 'Please fill all required fields'],
    ['abc', 'RENT', 'Shop rent', 'Please enter a valid amount'],
    ['12abc', 'RENT', 'Shop rent', 'Please enter a valid amount'],
    ['1e3', 'RENT', 'Shop rent', 'Please enter a valid amount'],
    ['1,000', 'RENT', 'Shop rent', 'Please enter a valid amount'],
  ])('refuses amount %j, category %j, description %j', async (amount, category, description, message) => {
    const { toasts, stored } = await openScreen();
    await record(amount, category, description);
    await waitFor(() => expect(toasts).toEqual([`error: ${message}`]));
    expect(dialog()).toBeTruthy();
    expect(await stored()).toEqual([]);
  });

  it('saves an expense over its budget, shows the warning as an error and lists the month', async () => {
    const { toasts, stored } = await openScreen();
    expect(screen.getByText('No expenses recorded this month.')).toBeTruthy();

    await record('4000', 'PETTY_CASH', 'Tea and snacks', 'UPI');
    await waitFor(() => expect(toasts).toEqual(['success: Expense recorded successfully']));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    // Category and mode stay chosen; amount and description start empty.
    fireEvent.click(screen.getByRole('button', { name: 'RECORD EXPENSE' }));
    const d = dialog();
    expect(within(d).getByLabelText<HTMLInputElement>('Amount (₹)').value).toBe('');
    expect(within(d).getByLabelText<HTMLInputElement>('Description').value).toBe('');
    const category = within(d).getByLabelText<HTMLSelectElement>('Category');
    expect(category.selectedOptions[0].textContent).toBe('PETTY_CASH (Budget: ₹5,000)');
    expect(within(d).getByLabelText<HTMLSelectElement>('Payment Mode').value).toBe('UPI');
    fireEvent.click(within(d).getByRole('button', { name: 'CANCEL' }));

    await record('1500.5', 'PETTY_CASH', 'Courier');
    await waitFor(() =>
      expect(toasts.at(-1)).toBe('error: Budget limit for PETTY_CASH has been exceeded! Spent: ₹5,501 / Limit: ₹5,000'),
    );
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    const rows = await stored();
    expect(rows.map((r) => [r.title, r.amount, r.category, r.payment_mode])).toEqual([
      ['Courier', 1500.5, 'PETTY_CASH', 'UPI'],
      ['Tea and snacks', 4000, 'PETTY_CASH', 'UPI'],
    ]);
    const table = screen.getByRole('table', { name: 'Recent Expenses' });
    await waitFor(() => expect(within(table).getAllByRole('row')).toHaveLength(3));
    expect(within(table).getAllByRole('row')[1].textContent).toBe(`${rows[0].date}PETTY_CASHCourierUPI₹1,501`);
    expect(screen.getByLabelText('Total Spends (This Month)').textContent).toContain('₹5,501');
    expect(screen.getByLabelText('Transactions Recorded').textContent).toContain('2');
    expect(screen.getByLabelText('Active Categories').textContent).toContain('6');
  });
});
