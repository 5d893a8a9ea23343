// Expenses as the owner: three recorded, the third taking rent over its monthly budget, the
// warning seen as an error toast while the expense is still saved; every row read back from the
// saved image with sqlite3.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { queryImage, savedImage } from './image';
import { firstStart, PINS, SHOTS, signInAs, waitForScreen } from './journey';

let server: AppServer;
let page: Page;

useJourneys((j) => ({ server, page } = j));

const stored = async (sql: string) => queryImage(await savedImage(page), sql);
const toast = (text: string) => page.locator('.toast', { hasText: text }).first().waitFor();

async function record(amount: string, category: string, description: string, mode: string) {
  await page.getByRole('button', { name: 'RECORD EXPENSE' }).click();
  const dialog = page.getByRole('dialog', { name: 'New Expense' });
  await dialog.getByLabel('Amount (₹)').fill(amount);
  await dialog.getByLabel('Category').selectOption({ label: category });
  await dialog.getByLabel('Description').fill(description);
  await dialog.getByLabel('Payment Mode').selectOption({ label: mode });
  await dialog.getByRole('button', { name: 'SAVE EXPENSE' }).click();
  await dialog.waitFor({ state: 'detached' });
}

describe('expenses', () => {
  it('the owner records three expenses and is warned when rent goes over its budget', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    await page.keyboard.press('Control+e');
    await waitForScreen(page, '/expenses', 'Expenses');
    await page.getByRole('heading', { name: 'Expense Management' }).waitFor();
    await page.getByText('No expenses recorded this month.').waitFor();

    // Text is refused before anything is saved.
    await page.getByRole('button', { name: 'RECORD EXPENSE' }).click();
    const dialog = page.getByRole('dialog', { name: 'New Expense' });
    await dialog.getByLabel('Amount (₹)').fill('abc');
    await dialog.getByLabel('Category').selectOption({ label: 'RENT (Budget: ₹50,000)' });
    await dialog.getByLabel('Description').fill('Shop rent');
    await dialog.getByRole('button', { name: 'SAVE EXPENSE' }).click();
    await toast('Please enter a valid amount');
    await dialog.getByRole('button', { name: 'CANCEL' }).click();

    await record('45000', 'RENT (Budget: ₹50,000)', 'Shop rent', 'BANK TRANSFER');
    await toast('Expense recorded successfully');
    await record('2450.75', 'UTILITIES (Budget: ₹10,000)', 'Electricity Bill', 'UPI');
    await record('6000', 'RENT (Budget: ₹50,000)', 'Rent arrears', 'CASH');
    await page
      .locator('.toast.toast-error', {
        hasText: 'Budget limit for RENT has been exceeded! Spent: ₹51,000 / Limit: ₹50,000',
      })
      .first()
      .waitFor();

    const table = page.getByRole('table', { name: 'Recent Expenses' });
    await expect.poll(() => table.locator('tbody tr').count()).toBe(3);
    await page.getByLabel('Total Spends (This Month)').getByText('₹53,451').waitFor();
    expect(await page.getByLabel('Transactions Recorded').innerText()).toContain('3');
    await page.screenshot({ path: `${SHOTS}expenses.png` });

    const today = await page.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    });
    expect(
      await stored(
        'SELECT e.title, e.amount, c.name, e.payment_mode, e.date, e.expense_date, e.notes FROM expenses e ' +
          'JOIN expense_categories c ON CAST(c.id AS TEXT) = e.category ORDER BY e.id',
      ),
    ).toBe(
      [
        `Shop rent|45000.0|RENT|BANK_TRANSFER|${today}|${today}|`,
        `Electricity Bill|2450.75|UTILITIES|UPI|${today}|${today}|`,
        `Rent arrears|6000.0|RENT|CASH|${today}|${today}|`,
      ].join('\n'),
    );
    expect(await stored('PRAGMA integrity_check')).toBe('ok');
  });
});
