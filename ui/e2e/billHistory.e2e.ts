// The bill history as an administrator uses it: a bill found by part of its number, opened, voided
// with a reason (cancelled once) and the approval; then the saved image read with sqlite3.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import { BILLS_SQL as BILLS } from './shop';
import { firstStart, PINS, SHOTS, signInAs, waitForTitle } from './journey';

let server: AppServer;
let page: Page;

useJourneys((j) => ({ server, page } = j));

const listed = () => page.locator('tr.bill-row').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-bill')));
const stored = async (sql: string) => queryImage(await savedImage(page), sql);

async function waitForListed(expected: string[]): Promise<void> {
  await page.waitForFunction(
    (want) =>
      JSON.stringify([...document.querySelectorAll('tr.bill-row')].map((r) => r.getAttribute('data-bill'))) === want,
    JSON.stringify(expected),
  );
}

describe('bill history', () => {
  it('an administrator finds a bill by part of its number, opens it and voids it', async () => {
    await firstStart(page, server.url);
    await storeImage(page, changedImage(await savedImage(page), BILLS));
    await page.reload();
    await signInAs(page, PINS.admin);
    await page.evaluate(() => (location.hash = '#/reports'));
    await waitForTitle(page, 'Reports');
    await page.getByRole('tab', { name: 'Bill History', exact: true }).click();
    await page.getByRole('heading', { name: 'Bill History' }).waitFor();
    await waitForListed([
      'BILL-00012',
      'BILL-00011',
      'BILL-00010',
      'BILL-00009',
      'BILL-00008',
      'BILL-00007',
      'BILL-00006',
      'BILL-00005',
      'BILL-00004',
      'BILL-00003',
      'BILL-00002',
      'BILL-00001',
    ]);

    await page.getByRole('searchbox', { name: 'Search Bill # or Salesman' }).fill('0001');
    await waitForListed(['BILL-00012', 'BILL-00011', 'BILL-00010', 'BILL-00001']);
    await page.locator('tr.bill-row[data-bill="BILL-00011"]').click();
    const detail = page.getByRole('region', { name: 'Bill BILL-00011' });
    await detail.getByText('BILL ITEMS (1)').waitFor();
    await detail.getByRole('cell', { name: 'Amul Butter 500g' }).waitFor();
    expect(await detail.getByText('🏷️ SAVE50 (-₹50)').count()).toBe(1);
    expect(await detail.getByText('🪙 +20 pts').count()).toBe(1);
    await page.screenshot({ path: `${SHOTS}bill-history.png` });

    // Cancelled: nothing happens.
    await detail.getByRole('button', { name: /Void & Restore Stock/ }).click();
    const ask = page.getByRole('alertdialog', { name: 'Void Bill' });
    await ask.getByText('Void bill BILL-00011? This will restore inventory stock and cannot be undone.').waitFor();
    await ask.getByRole('button', { name: 'Cancel' }).click();
    await ask.waitFor({ state: 'detached' });
    expect(await listed()).toEqual(['BILL-00012', 'BILL-00011', 'BILL-00010', 'BILL-00001']);
    expect(await stored("SELECT status FROM bills WHERE bill_number = 'BILL-00011'")).toBe('COMPLETED');

    // With a reason: an administrator's approval is given at once.
    await detail.getByRole('button', { name: /Void & Restore Stock/ }).click();
    expect(await ask.getByRole('button', { name: 'Void Bill' }).isDisabled()).toBe(true);
    await ask.getByLabel('Void reason').fill('Billed twice by mistake');
    await ask.getByLabel('Void reason').press('Enter');
    await page.locator('.toast', { hasText: '✅ Bill BILL-00011 voided, stock restored.' }).waitFor();
    await waitForListed(['BILL-00012', 'BILL-00010', 'BILL-00001']);
    expect(await page.locator('.bill-detail').count()).toBe(0);
    expect(await page.getByRole('dialog', { name: 'Authorization Required' }).count()).toBe(0);

    const image = await savedImage(page);
    const q = (sql: string) => queryImage(image, sql);
    expect(q("SELECT status, voided_at IS NOT NULL FROM bills WHERE bill_number = 'BILL-00011'")).toBe('VOID|1');
    expect(q("SELECT stock_quantity FROM products WHERE name = 'Amul Butter 500g'")).toBe('22');
    expect(q("SELECT loyalty_points FROM customers WHERE phone = '9876543210'")).toBe('500');
    expect(
      q(
        "SELECT type, points FROM reward_transactions WHERE bill_id = (SELECT id FROM bills WHERE bill_number = 'BILL-00011') ORDER BY id",
      ),
    ).toBe('EARN|20\nEXPIRE|-20');
    expect(q("SELECT used_count FROM coupons WHERE code = 'SAVE50'")).toBe('0');
    expect(q("SELECT COUNT(*) FROM bills WHERE status = 'VOID'")).toBe('1');
    // The void's audit row: by the signed-in administrator, with the bill, its amount and the reason.
    expect(
      q(
        "SELECT user_id = (SELECT id FROM users WHERE username = 'Admin'), details FROM audit_log WHERE action = 'VOID_BILL'",
      ),
    ).toMatch(/^1\|Bill BILL-00011 voided\. Amount: ₹[\d,]+\.\d\d\. Reason: Billed twice by mistake$/);
  });
});
