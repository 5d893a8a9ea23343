// The owner's whole-shop data actions on the settings screen: a generated demo store counted in
// the saved image and shown by every report tab, the sales history exported and read back, all
// business data removed (after a backup kept in the browser) with ids starting again at 1, and
// that backup restored.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Dialog, Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import { SHOP_SQL } from './shop';
import {
  firstStart,
  PINS,
  sellOneButterForCash,
  SHOTS,
  signInAs,
  signInScreen,
  waitForPath,
  waitForScreen,
} from './journey';

let server: AppServer;
let page: Page;
let dialogs: string[];

useJourneys((j) => {
  ({ server, page } = j);
  dialogs = [];
  page.on('dialog', (d: Dialog) => {
    dialogs.push(d.message());
    void d.accept();
  });
});

const stored = async (sql: string) => queryImage(await savedImage(page), sql);
const toast = (text: string | RegExp) => page.locator('.toast', { hasText: text }).first();
const settingsShown = () => page.getByRole('heading', { name: 'Data Management' }).waitFor();

/** Today's local date as the file name carries it. */
const localDate = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

describe('data management', () => {
  it('the owner fills a demo store, sees it in every report, exports its sales, removes it all and restores it', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    await page.keyboard.press('Control+x');
    await waitForPath(page, '/settings');
    await settingsShown();

    // The demo store: counts in the toast, and the same counts in the saved image after the reload.
    let reloaded = page.waitForEvent('load', { timeout: 60_000 });
    await page.getByRole('button', { name: 'Populate Demo' }).click();
    const made = toast(/Demo data generated: \d+ products, \d+ customers, \d+ bills!/);
    await made.waitFor({ timeout: 30_000 });
    expect(dialogs[0]).toBe(
      'This will replace all current business data (products, bills, customers, salesmen, expenses) with a freshly generated demo store. Continue?',
    );
    const [products, customers, bills] = ((await made.textContent()) ?? '').match(/\d+/g)!.map(Number);
    // The reload starts the interface afresh; the owner stays signed in.
    await reloaded;
    await settingsShown();
    expect(await stored('SELECT count(*) FROM products')).toBe(String(products));
    expect(await stored('SELECT count(*) FROM customers')).toBe(String(customers));
    expect(await stored('SELECT count(*) FROM bills')).toBe(String(bills));
    expect(await stored("SELECT count(*) FROM bills WHERE status = 'VOID'")).not.toBe('0');
    await page.screenshot({ path: `${SHOTS}data-management.png`, fullPage: true });

    // Every report tab has something to show for the demo store.
    await page.keyboard.press('Control+r');
    await waitForScreen(page, '/reports', 'Reports');
    await page.locator('[data-screen="reports"][data-loading="false"]').waitFor();
    const tab = (label: string) => page.getByRole('tab', { name: label, exact: true }).click();
    const panel = page.getByRole('tabpanel');
    const from = await page.getByLabel('From date').inputValue();
    const to = await page.getByLabel('To date').inputValue();
    await page
      .getByRole('region', { name: 'Sales Volume by Hour' })
      .locator('.recharts-bar-rectangle')
      .first()
      .waitFor();
    expect(await panel.getByText('No salesman transactions logged on this day').count()).toBe(0);
    await tab('Profit & Loss');
    await panel.locator('li[data-category]').first().waitFor();
    await tab('Sales Heatmap');
    await panel.locator('.heatmap-cell[data-sales]:not([data-sales="0"])').first().waitFor();
    await tab('Product Profitability');
    await panel.locator('tr[data-product]').first().waitFor();
    await tab('CRM & Loyalty');
    await panel.locator('tr[data-customer]').first().waitFor();
    await tab('GST & Tax Center');
    await panel.getByRole('heading', { name: 'GST Return Compiler' }).waitFor();
    await tab('Bill History');
    await panel.locator('tr.bill-row').first().waitFor();
    await tab('Security Audit');
    const audit = page.getByRole('region', { name: 'Security audit' });
    await audit.getByLabel('Start Date').fill(from);
    await audit.getByLabel('End Date').fill(to);
    await audit.getByRole('button', { name: 'Run Forensic Audit' }).click();
    const flagged = audit.getByRole('article', { name: 'Total Flagged Invoices' }).locator('strong');
    await flagged.waitFor();
    expect(Number(await flagged.textContent())).toBeGreaterThan(0);
    await page.keyboard.press('Control+x');
    await waitForPath(page, '/settings');
    await settingsShown();

    // The export: byte-order mark, header, one row per bill.
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Export Sales History (Excel/CSV)' }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe(`Storvane_Sales_${localDate()}.csv`);
    const path = `${SHOTS}data-management-sales.csv`;
    await file.saveAs(path);
    await toast('Sales data exported as CSV/Excel').waitFor();
    const text = readFileSync(path, 'utf8');
    expect(text.charCodeAt(0)).toBe(0xfeff);
    const lines = text.slice(1).split('\n');
    expect(lines[0]).toBe('"Bill #","Date","Time","Salesman","Items","Subtotal","Tax","Discount","Net Total","Status"');
    expect(lines).toHaveLength(1 + bills);
    const newest = await stored('SELECT bill_number FROM bills ORDER BY created_at DESC, id DESC LIMIT 1');
    expect(lines[1].startsWith(`"${newest}",`)).toBe(true);

    // Remove All Data: the written question, the toast, and an image without business rows.
    reloaded = page.waitForEvent('load', { timeout: 60_000 });
    await page.getByRole('button', { name: 'Remove All Data' }).click();
    // The shop as it was is kept first, and the notice names the copy.
    const removed = toast(
      /All business data removed\. Restoring a clean app… The data before it is kept in the backup Storvane_Backup_[\d_-]+\.sqlite\./,
    );
    await removed.waitFor();
    const backupName = ((await removed.textContent()) ?? '').match(/Storvane_Backup_[\d_-]+\.sqlite/)![0];
    const counts =
      'SELECT (SELECT count(*) FROM products), (SELECT count(*) FROM customers), (SELECT count(*) FROM bills)';
    expect(dialogs[1].split('\n')).toEqual([
      'Remove All Demo Data?',
      '',
      'This action will permanently delete:',
      '• Products',
      '• Bills',
      '• Customers',
      '• Expenses',
      '• Salesmen',
      '• Reports',
      '• GST Records',
      '• Loyalty Data',
      '• Dead Stock Records',
      '• Dashboard Analytics',
      '• Generated Demo Data',
      '',
      'This action cannot be undone.',
    ]);
    await reloaded;
    await settingsShown();
    // The copy is listed under Backup & Restore; downloaded, it is the shop as it was.
    const keptRow = page
      .getByRole('table', { name: 'Automatic backups' })
      .getByRole('row')
      .filter({ hasText: backupName });
    const backupDownload = page.waitForEvent('download');
    await keptRow.getByRole('button', { name: `Download ${backupName}` }).click();
    const backupPath = `${SHOTS}data-management-before-removal.sqlite`;
    await (await backupDownload).saveAs(backupPath);
    expect(queryImage(readFileSync(backupPath), counts)).toBe(`${products}|${customers}|${bills}`);
    expect(
      await stored(
        'SELECT (SELECT count(*) FROM bills) + (SELECT count(*) FROM products) + (SELECT count(*) FROM customers) + (SELECT count(*) FROM expenses)',
      ),
    ).toBe('0');
    expect(await stored('SELECT count(*) FROM users')).toBe('3');
    expect(await stored("SELECT count(*) FROM expense_categories WHERE name = 'Rent'")).toBe('1');

    // Ids start again at 1: new products, then the first sale is BILL-00001.
    await storeImage(page, changedImage(await savedImage(page), SHOP_SQL));
    await page.reload();
    await page.locator('.topbar').waitFor();
    expect(await stored("SELECT id FROM products WHERE name = 'Amul Butter 500g'")).toBe('1');
    await sellOneButterForCash(page);
    await page.getByText(/Bill BILL-00001 processed/).waitFor();
    expect(await stored("SELECT id FROM bills WHERE bill_number = 'BILL-00001'")).toBe('1');

    // The backup written before the removal brings the demo store back, row for row.
    await page.keyboard.press('Control+x');
    await waitForPath(page, '/settings');
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Restore from Backup' }).click();
    await (await chooser).setFiles(backupPath);
    await toast('Backup restored').waitFor();
    await signInScreen(page).waitFor();
    expect(await stored(counts)).toBe(`${products}|${customers}|${bills}`);
  });
});
