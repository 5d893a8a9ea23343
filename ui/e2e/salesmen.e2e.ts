// The sales team screen as an administrator: register, see the ranking and the table, edit and
// remove, checked on screen and in the saved database image.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import type { Session } from './browser';
import { queryImage, savedImage } from './image';
import { errorsIn, firstStart, PINS, SHOTS, signInAs, waitForPath } from './journey';

let server: AppServer;
let session: Session;
let page: Page;

useJourneys((j) => ({ server, session, page } = j));

const toast = (text: string) => page.locator('.toast', { hasText: text });
const dialog = (name: string) => page.getByRole('dialog', { name });
const tableRows = () => page.locator('.salesmen-table tbody tr');
const cellTexts = async (index: number) =>
  (await tableRows().nth(index).locator('td').allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim());

async function stored(sql: string): Promise<string> {
  return queryImage(await savedImage(page), sql);
}

describe('sales team', () => {
  it('an administrator registers, edits and removes salesmen', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.admin);
    await page.keyboard.press('Control+s');
    await waitForPath(page, '/salesmen');
    await page.getByRole('heading', { name: 'Sales Team' }).waitFor();
    expect(await page.getByText('Manage salesmen profiles and track real-time commission stats').count()).toBe(1);
    await page.getByText('No salesmen profiles registered').waitFor();
    expect(await page.getByText('Register your team to track performance').count()).toBe(1);
    expect(await page.locator('.salesman-card').count()).toBe(0);

    // Register two; the form checks the name and keeps only ten digits of the phone.
    const register = async (name: string, phone: string, salary: string, rate: string, daily: string) => {
      await page.getByRole('button', { name: 'Register Salesman' }).click();
      const form = dialog('Register Salesman');
      await form.waitFor();
      await form.getByLabel('Full Legal Name *').fill(name);
      await form.getByLabel('Contact Number').pressSequentially(phone);
      await form.getByLabel('Base Salary (₹/mo)').fill(salary);
      await form.getByLabel('Default Comm %').fill(rate);
      await form.getByLabel('Daily Target %').fill(daily);
      await form.getByRole('button', { name: 'Register Salesman' }).click();
      await toast('New salesman registered').first().waitFor();
      await form.waitFor({ state: 'detached' });
    };

    await page.getByRole('button', { name: 'Register Salesman' }).click();
    await dialog('Register Salesman').getByRole('button', { name: 'Register Salesman' }).click();
    await toast('Salesman name is required').waitFor();
    await dialog('Register Salesman').getByRole('button', { name: 'Cancel' }).click();

    await register('Ravi Kumar', 'ph 98450-12345 99', '15000', '2.5', '5');
    await register('Anita Shah', '', '12000', '3', '0');

    await tableRows().nth(1).waitFor();
    expect(await page.locator('.salesman-card-name').allInnerTexts()).toEqual(['Ravi Kumar', 'Anita Shah']);
    expect(await page.locator('.salesman-card').first().innerText()).toMatch(
      /Performance Rank #1\s+Ravi Kumar\s+Today's Sales\s+₹0\s+Commission\s+₹0/,
    );
    expect(await cellTexts(0)).toEqual(['1', 'Ravi Kumar 9845012345', '₹15,000', '2.5%', '₹0', '0', '₹0', '']);
    expect(await cellTexts(1)).toEqual(['2', 'Anita Shah NO PHONE', '₹12,000', '3%', '₹0', '0', '₹0', '']);
    await page.screenshot({ path: `${SHOTS}salesmen-table.png` });

    // The PIN is kept only as a verifier, never as the four digits.
    const ravi = await stored("SELECT id FROM salesmen WHERE name = 'Ravi Kumar'");
    const raviRow = await stored(
      `SELECT phone, daily_allocation_pct, is_active, length(pin) > 4 FROM salesmen WHERE id = ${ravi}`,
    );
    expect(raviRow).toBe('9845012345|5.0|1|1');

    // Edit: the form opens filled from the row.
    await tableRows().nth(0).getByRole('button', { name: 'Edit' }).click();
    const form = dialog('Update Salesman');
    expect(await form.getByLabel('Full Legal Name *').inputValue()).toBe('Ravi Kumar');
    expect(await form.getByLabel('Daily Target %').inputValue()).toBe('5');
    await form.getByLabel('Full Legal Name *').fill('Ravi K');
    await form.getByLabel('Default Comm %').fill('4');
    await form.getByRole('button', { name: 'Update Profile' }).click();
    await toast('Salesman updated').waitFor();
    await form.waitFor({ state: 'detached' });
    await page.locator('.salesmen-table', { hasText: 'Ravi K' }).waitFor();
    expect(await page.locator('.salesman-profile strong').allInnerTexts()).toEqual(['Ravi K', 'Anita Shah']);
    expect(
      await stored(`SELECT name, default_commission_pct, daily_allocation_pct FROM salesmen WHERE id = ${ravi}`),
    ).toBe('Ravi K|4.0|5.0');

    // Remove, after the question.
    await tableRows().filter({ hasText: 'Ravi K' }).getByRole('button', { name: 'Remove' }).click();
    const ask = page.getByRole('alertdialog', { name: 'Remove Salesman' });
    expect((await ask.innerText()).replace(/\s+/g, ' ')).toContain(
      'Are you sure you want to remove "Ravi K"? This action cannot be undone.',
    );
    expect(await ask.locator('b').innerText()).toBe('"Ravi K"');
    await ask.getByRole('button', { name: 'Delete' }).click();
    await toast('Salesman profile removed').waitFor();
    await ask.waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.querySelectorAll('.salesmen-table tbody tr').length === 1);
    expect(await page.locator('.salesman-card-name').allInnerTexts()).toEqual(['Anita Shah']);
    expect(await stored('SELECT name, is_active FROM salesmen ORDER BY id')).toBe('Ravi K|0\nAnita Shah|1');

    expect(errorsIn(session.consoleLines)).toEqual([]);
  });
});
