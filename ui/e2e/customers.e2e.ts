// The customer screens as the owner uses them: the offered sample file and a generated file of
// 1,000 customers with quoted addresses and opening points imported through the dialog, the
// customers and their ledger read back from the saved image with sqlite3, and one profile's
// figures, ledger and coupons checked on screen.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { queryImage, savedImage } from './image';
import { firstStart, PINS, SHOTS, signInAs, waitForTitle } from './journey';

let server: AppServer;
let page: Page;

useJourneys((j) => ({ server, page } = j));

const work = mkdtempSync(join(tmpdir(), 'storvane-customers-e2e-'));
afterAll(() => rmSync(work, { recursive: true, force: true }));

const stored = async (sql: string) => queryImage(await savedImage(page), sql);
const GENERATED = 1000;

/** 1,000 customers, phones 7000000000 on, every address holding a comma and quotes, points i % 300. */
function generatedFile(): string {
  const lines = ['Name,Phone,Email,City,Address,Tier,Points,Segment'];
  const tiers = ['Bronze', 'Silver', 'Gold', 'Platinum'];
  for (let i = 0; i < GENERATED; i += 1) {
    lines.push(
      `"Kumar, Customer ${i}",${7000000000 + i},c${i}@example.in,Pune,"${i}, Station Road, ""Block B""",${tiers[i % 4]},${i % 300},VIP`,
    );
  }
  return `${lines.join('\n')}\n`;
}

async function importFile(path: string): Promise<{ imported: string; failed: string }> {
  await page.getByRole('button', { name: 'Bulk Import' }).click();
  const dialog = page.getByRole('dialog', { name: 'Bulk Import Customers' });
  await dialog.locator('input[type=file]').setInputFiles(path);
  await dialog.getByText('DATA PREVIEW (TOP 5 ROWS)').waitFor();
  await dialog.getByRole('button', { name: 'Start Import' }).click();
  await dialog.locator('[data-figure="Records Imported"]').waitFor({ timeout: 60_000 });
  const result = {
    imported: (await dialog.locator('[data-figure="Records Imported"] strong').textContent()) ?? '',
    failed: (await dialog.locator('[data-figure="Failed Rows"] strong').textContent()) ?? '',
  };
  return result;
}

describe('customers', () => {
  it('the owner imports the sample file and 1,000 customers with balances, then reads a profile', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    await page.evaluate(() => (location.hash = '#/customers'));
    await page.getByRole('heading', { name: 'Customer Management' }).waitFor();
    await page.getByText('No customers found').waitFor();

    // The sample file the dialog offers, imported as it was downloaded.
    await page.getByRole('button', { name: 'Bulk Import' }).click();
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Download Sample CSV' }).click(),
    ]);
    expect(download.suggestedFilename()).toBe('sample_customers.csv');
    const sample = join(work, 'sample_customers.csv');
    await download.saveAs(sample);
    await page.getByRole('button', { name: 'Cancel' }).click();
    expect(await importFile(sample)).toEqual({ imported: '2', failed: '0' });
    const log = page.getByRole('list', { name: 'Import log' });
    await log.getByText('segments are worked out').waitFor();
    await page.getByRole('button', { name: 'Close', exact: true }).last().click();
    expect(await stored('SELECT name, city, loyalty_tier, loyalty_points, segment FROM customers ORDER BY id')).toBe(
      'Rahul Sharma|Delhi|Bronze|0|New\nPriya Patel|Mumbai|Silver|200|New',
    );

    // A generated file of 1,000.
    const big = join(work, 'customers-1000.csv');
    writeFileSync(big, generatedFile());
    await page.getByRole('button', { name: 'Bulk Import' }).click();
    const dialog = page.getByRole('dialog', { name: 'Bulk Import Customers' });
    await dialog.locator('input[type=file]').setInputFiles(big);
    await dialog.getByText('DATA PREVIEW (TOP 5 ROWS)').waitFor();
    await dialog.getByText('1, Station Road, "Block B"').waitFor();
    await dialog.getByRole('button', { name: 'Start Import' }).click();
    await dialog.locator('[data-figure="Records Imported"] strong', { hasText: String(GENERATED) }).waitFor();
    await page.screenshot({ path: `${SHOTS}customers-import.png` });
    await page
      .locator('.toast', { hasText: `Imported ${GENERATED} customers` })
      .first()
      .waitFor();
    await page.getByRole('button', { name: 'Close', exact: true }).last().click();
    await page.locator('[data-figure="Total Customers"] strong', { hasText: String(GENERATED + 2) }).waitFor();

    const image = await savedImage(page);
    expect(queryImage(image, "SELECT COUNT(*), COUNT(DISTINCT phone) FROM customers WHERE phone LIKE '7%'")).toBe(
      `${GENERATED}|${GENERATED}`,
    );
    expect(
      queryImage(image, "SELECT name, address, loyalty_tier, loyalty_points FROM customers WHERE phone = '7000000301'"),
    ).toBe('Kumar, Customer 301|301, Station Road, "Block B"|Silver|1');
    let expectedPoints = 0;
    for (let i = 0; i < GENERATED; i += 1) expectedPoints += i % 300;
    // Every balance is explained by the ledger, row for row.
    expect(
      queryImage(
        image,
        'SELECT SUM(c.loyalty_points), (SELECT SUM(points) FROM reward_transactions), ' +
          '(SELECT COUNT(*) FROM customers c2 WHERE c2.loyalty_points != ' +
          '(SELECT COALESCE(SUM(points), 0) FROM reward_transactions r WHERE r.customer_id = c2.id)) FROM customers c',
      ),
    ).toBe(`${expectedPoints + 200}|${expectedPoints + 200}|0`);
    expect(queryImage(image, 'SELECT DISTINCT type, note FROM reward_transactions')).toBe(
      'ADJUST|Opening balance (import)',
    );
    expect(queryImage(image, "SELECT COUNT(*) FROM customers WHERE segment != 'New'")).toBe('0');

    // One of them found by the search and opened.
    await page.getByLabel('Search customers').fill('7000000299');
    const row = page.locator('tr[data-customer="7000000299"]');
    await row.waitFor();
    await page.locator('[data-figure="Total Customers"] strong', { hasText: /^1$/ }).waitFor();
    await row.click();
    await waitForTitle(page, 'Customers');
    await page.getByRole('heading', { name: 'Kumar, Customer 299' }).waitFor();
    const figure = (name: string) => page.locator(`[data-figure="${name}"] strong`).textContent();
    // 299 points at the default ₹0.25 a point.
    expect(await figure('Loyalty Points')).toBe('299');
    expect(await figure('Points Credit')).toBe('₹75');
    await page.getByText('No transactions yet').waitFor();
    await page.getByRole('region', { name: 'Active Coupons' }).getByText('No active coupons').waitFor();
    await page.getByText('Platinum', { exact: true }).first().waitFor();
    await page.screenshot({ path: `${SHOTS}customers-profile.png` });
    await page.getByRole('button', { name: 'View History' }).click();
    const ledger = page.getByRole('dialog', { name: 'Points Ledger' });
    await ledger.locator('tr[data-ledger-type="ADJUST"]', { hasText: 'Opening balance (import)' }).waitFor();
    expect(await ledger.locator('tr[data-ledger-type="ADJUST"] td.num').textContent()).toBe('+299');
  });
});
