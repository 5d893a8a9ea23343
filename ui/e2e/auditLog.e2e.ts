// The owner's audit trail: a bill voided with a reason shows in the Audit Log with that reason,
// found by kind and by text, and leaves in its CSV; administrators and cashiers never see the tab.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { changedImage, savedImage, storeImage } from './image';
import { BILLS_SQL as BILLS } from './shop';
import { firstStart, PINS, SHOTS, signInAs, waitForTitle } from './journey';

let server: AppServer;
let page: Page;

useJourneys((j) => ({ server, page } = j));

async function openReports(): Promise<void> {
  await page.evaluate(() => (location.hash = '#/reports'));
  await waitForTitle(page, 'Reports');
}

const auditRows = () =>
  page
    .locator('.audit-log-list tbody tr[data-audit]')
    .evaluateAll((rows) => rows.map((r) => [...r.querySelectorAll('td')].slice(1).map((td) => td.textContent)));

describe('the audit log', () => {
  it('the owner voids a bill with a reason and reads it in the Audit Log', async () => {
    await firstStart(page, server.url);
    await storeImage(page, changedImage(await savedImage(page), BILLS));
    await page.reload();
    await signInAs(page, PINS.owner);
    await openReports();

    await page.getByRole('tab', { name: 'Bill History', exact: true }).click();
    await page.locator('tr.bill-row[data-bill="BILL-00011"]').click();
    const detail = page.getByRole('region', { name: 'Bill BILL-00011' });
    await detail.getByRole('button', { name: /Void & Restore Stock/ }).click();
    const ask = page.getByRole('alertdialog', { name: 'Void Bill' });
    await ask.getByLabel('Void reason').fill('Customer returned the butter');
    await ask.getByRole('button', { name: 'Void Bill' }).click();
    await page.locator('.toast', { hasText: '✅ Bill BILL-00011 voided, stock restored.' }).waitFor();

    await page.getByRole('tab', { name: 'Audit Log', exact: true }).click();
    const panel = page.getByRole('region', { name: 'Audit Log' });
    await panel.locator('tr[data-audit="VOID_BILL"]').waitFor();
    const [newest] = await auditRows();
    expect(newest[0]).toBe('Owner');
    expect(newest[1]).toBe('VOID_BILL');
    expect(newest[2]).toMatch(
      /^Bill BILL-00011 voided\. Amount: ₹[\d,]+\.\d\d\. Reason: Customer returned the butter$/,
    );
    await page.screenshot({ path: `${SHOTS}audit-log.png` });

    // By kind: the void alone; by text: found, and nothing for text nobody wrote.
    await panel.getByLabel('Kind').selectOption('VOID_BILL');
    await page.waitForFunction(() =>
      [...document.querySelectorAll('.audit-log-list tr[data-audit]')].every(
        (r) => r.getAttribute('data-audit') === 'VOID_BILL',
      ),
    );
    expect(await auditRows()).toHaveLength(1);
    await panel.getByText('Showing 1 of 1 entries').waitFor();
    await panel.getByLabel('Kind').selectOption('');
    const search = panel.getByRole('searchbox', { name: 'Search the audit log' });
    await search.fill('returned the BUTTER');
    await panel.getByText('Showing 1 of 1 entries').waitFor();
    await search.fill('nobody wrote this');
    await panel.getByText('No audit entries match').waitFor();
    await search.fill('');

    // The CSV of the rows shown.
    await panel.getByLabel('Kind').selectOption('VOID_BILL');
    await panel.getByText('Showing 1 of 1 entries').waitFor();
    const download = page.waitForEvent('download');
    await panel.getByRole('button', { name: 'Export CSV' }).click();
    const file = await download;
    expect(file.suggestedFilename()).toMatch(/^Storvane_Audit_Trail_\d{4}-\d{2}-\d{2}\.csv$/);
    const path = `${SHOTS}audit-log.csv`;
    await file.saveAs(path);
    const lines = readFileSync(path, 'utf8').slice(1).trimEnd().split('\n');
    expect(lines[0]).toBe('"Date","Time","User","Action","Details"');
    expect(lines).toHaveLength(2);
    expect(lines[1]).toMatch(/,"Owner","VOID_BILL","Bill BILL-00011 voided\. .*Reason: Customer returned the butter"$/);
  });

  it.each([
    ['an administrator', PINS.admin],
    ['a cashier', PINS.cashier],
  ])('%s does not see the Audit Log', async (_, pin) => {
    await firstStart(page, server.url);
    await signInAs(page, pin);
    await page.evaluate(() => (location.hash = '#/reports'));
    if (pin === PINS.admin) {
      await waitForTitle(page, 'Reports');
      await page.getByRole('tab', { name: 'Security Audit', exact: true }).waitFor();
    } else {
      // The till is all a cashier reaches.
      await page.waitForFunction(() => location.hash === '#/billing');
    }
    expect(await page.getByRole('tab', { name: 'Audit Log', exact: true }).count()).toBe(0);
    expect(await page.getByRole('region', { name: 'Audit Log' }).count()).toBe(0);
  });
});
