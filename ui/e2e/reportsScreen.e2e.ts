// The reports screen on a generated month of trade: every tab drawn, the day's and the period's
// revenue and cost of goods and the till audit's count against SQL written again here, and the
// three exports and the audit CSV downloaded and read back.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import Papa from 'papaparse';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import { SHOP_SQL, TILL_AUDIT_FLAGS } from './shop';
import { firstStart, PINS, SHOTS, signInAs, toastTexts, waitForScreen } from './journey';

let server: AppServer;
let page: Page;

useJourneys((j) => ({ server, page } = j));

// Seventy butter bills ten hours apart, the newest an hour ago (about 29 days in all): one to
// three butters each, every fourth without a salesman, every ninth to Maharashtra, every tenth
// voided ten minutes after the sale. Ravi redeemed 250 points; a point is worth 0.4 rupees here;
// a 1180 electricity bill was paid three days ago.
const MONTH_SQL = `${SHOP_SQL}
UPDATE loyalty_config SET value = '0.4' WHERE key = 'rupees_per_point';
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70)
INSERT INTO bills (bill_number, salesman_id, salesman_name, commission_pct, gross_amount, total_discount, gst_amount,
  net_amount, change_amount, payment_mode, customer_state, status, created_at, voided_at)
  SELECT printf('BILL-%05d', i), CASE WHEN i % 4 = 0 THEN NULL ELSE 1 END, CASE WHEN i % 4 = 0 THEN '' ELSE 'Arjun' END,
    2, 275 * (1 + i % 3), 0, 33 * (1 + i % 3), 308 * (1 + i % 3), 0, 'CASH',
    CASE WHEN i % 9 = 0 THEN 'Maharashtra' ELSE 'Karnataka' END,
    CASE WHEN i % 10 = 0 THEN 'VOID' ELSE 'COMPLETED' END,
    datetime('now', printf('-%d hours', 10 * i - 9)),
    CASE WHEN i % 10 = 0 THEN datetime('now', printf('-%d hours', 10 * i - 9), '+10 minutes') END
  FROM n;
INSERT INTO bill_items (bill_id, product_id, product_name, quantity, mrp, selling_price, purchase_price, gst_rate,
  gst_amount, total)
  SELECT b.id, p.id, p.name, b.gross_amount / 275, p.mrp, 275, p.purchase_price, 12, b.gst_amount, b.gross_amount
  FROM bills b JOIN products p ON p.name = 'Amul Butter 500g';
INSERT INTO reward_transactions (customer_id, type, points, note)
  VALUES ((SELECT id FROM customers WHERE phone = '9876543210'), 'REDEEM', -250, 'Redeemed at the till');
INSERT INTO expenses (title, amount, category, date, expense_date)
  VALUES ('Electricity', 1180, 'Utilities', date('now', 'localtime', '-3 days'), date('now', 'localtime', '-3 days'));
`;

const rupees = (n: number) => `₹${n.toLocaleString('en-IN', { maximumFractionDigits: 0 })}`;
const numbers = (image: Buffer, sql: string) => queryImage(image, sql).split('|').map(Number);

async function exported(entry: string): Promise<{ name: string; text: string }> {
  // The menu stays open after a sheet; only the text summary and a click outside close it.
  const menu = page.getByRole('menu', { name: 'Choose Format' });
  if (!(await menu.isVisible())) await page.getByRole('button', { name: 'Export', exact: true }).click();
  const [file] = await Promise.all([
    page.waitForEvent('download'),
    menu.getByRole('menuitem', { name: entry }).click(),
  ]);
  return { name: file.suggestedFilename(), text: await readFile(await file.path(), 'utf8') };
}

async function toastShown(text: string): Promise<void> {
  await page.locator('.toast', { hasText: text }).first().waitFor();
}

const tab = (label: string) => page.getByRole('tab', { name: label, exact: true });
const cardAmount = async (label: string) =>
  Number(await page.getByRole('article', { name: label, exact: true }).getAttribute('data-amount'));
const pnlCard = (label: string) =>
  page.getByRole('article', { name: label, exact: true }).locator('strong').textContent();

describe('reports screen', () => {
  it('draws every tab from a month of bills, with figures and exports that match the saved image', async () => {
    await firstStart(page, server.url);
    await storeImage(page, changedImage(await savedImage(page), MONTH_SQL));
    await page.reload();
    await signInAs(page, PINS.owner);
    await page.keyboard.press('Control+r');
    await waitForScreen(page, '/reports', 'Reports');
    await page.getByRole('heading', { name: 'Performance Analytics' }).waitFor();
    await page.locator('[data-screen="reports"][data-loading="false"]').waitFor();

    const image = await savedImage(page);
    const from = await page.getByLabel('From date').inputValue();
    const to = await page.getByLabel('To date').inputValue();
    const [today, monthAgo] = queryImage(
      image,
      `SELECT date('now', 'localtime'), date('now', 'localtime', '-720 hours')`,
    ).split('|');
    expect([from, to]).toEqual([monthAgo, today]);
    const inPeriod = `date(b.created_at, 'localtime') BETWEEN '${from}' AND '${to}' AND b.status <> 'VOID'`;
    const onDay = `date(b.created_at, 'localtime') = '${to}' AND b.status <> 'VOID'`;
    const cogsSql = (where: string) =>
      `(SELECT COALESCE(SUM(i.quantity * p.purchase_price), 0) FROM bill_items i JOIN bills b ON b.id = i.bill_id
        JOIN products p ON p.id = i.product_id WHERE ${where})`;

    // Daily Performance: the salesmen's sales of the day, or all the day's when none had one.
    const [bySalesmen, dayTotal, dayCogs, dayGst] = numbers(
      image,
      `SELECT COALESCE(SUM(CASE WHEN b.salesman_name <> '' THEN b.net_amount END), 0), COALESCE(SUM(b.net_amount), 0),
              ${cogsSql(onDay)}, COALESCE(SUM(b.gst_amount), 0) FROM bills b WHERE ${onDay}`,
    );
    expect(await cardAmount(`Daily Revenue (${to})`)).toBe(bySalesmen || dayTotal);
    expect(await cardAmount('Daily Cost of Goods Sold')).toBe(dayCogs);
    expect(await cardAmount('Daily GST Collected')).toBe(dayGst);
    await page.getByRole('region', { name: 'Sales Volume by Hour' }).locator('.recharts-surface').waitFor();
    await page.screenshot({ path: join(SHOTS, 'reports.png') });

    // Profit & Loss: revenue net of GST, the GST apart, cost at today's purchase price.
    await tab('Profit & Loss').click();
    const [taxable, gst, cogs, spent] = numbers(
      image,
      `SELECT SUM(b.net_amount - b.gst_amount), SUM(b.gst_amount), ${cogsSql(inPeriod)},
              (SELECT SUM(amount) FROM expenses WHERE expense_date BETWEEN '${from}' AND '${to}')
       FROM bills b WHERE ${inPeriod}`,
    );
    expect(await pnlCard('Total Revenue')).toBe(rupees(taxable));
    expect(await pnlCard('GST Collected')).toBe(rupees(gst));
    expect(await pnlCard('Cost of Goods (COGS)')).toBe(rupees(cogs));
    expect(await pnlCard('Operational Expenses')).toBe(rupees(spent));
    await page.locator('li[data-category="Utilities"]', { hasText: rupees(1180) }).waitFor();

    // Sales Heatmap: one cell per day of the period, seven to a row.
    await tab('Sales Heatmap').click();
    const [days] = numbers(image, `SELECT julianday('${to}') - julianday('${from}') + 1`);
    await page.getByText(`Showing last ${days} days contribution`).waitFor();
    const rows = await page.locator('.heatmap-row').evaluateAll((r) => r.map((row) => row.children.length));
    expect(rows.reduce((a, b) => a + b, 0)).toBe(days);
    expect(rows.slice(0, -1).every((n) => n === 7)).toBe(true);
    const daily = queryImage(
      image,
      `SELECT date(b.created_at, 'localtime'), SUM(b.net_amount) FROM bills b WHERE ${inPeriod} GROUP BY 1 ORDER BY 1`,
    )
      .split('\n')
      .map((line) => {
        const [date, sales] = line.split('|');
        return [date, Number(sales)];
      });
    const shown = await page
      .locator('.heatmap-cell[data-sales]:not([data-sales="0"])')
      .evaluateAll((cells) => cells.map((c) => [c.getAttribute('data-date'), Number(c.getAttribute('data-sales'))]));
    expect(shown).toEqual(daily);

    // Product Profitability: units in the period; a second click on a head flips its order.
    await tab('Product Profitability').click();
    const [units] = numbers(
      image,
      `SELECT SUM(i.quantity) FROM bill_items i JOIN bills b ON b.id = i.bill_id WHERE ${inPeriod}`,
    );
    await page.locator('tr[data-product="Amul Butter 500g"]', { hasText: `${units} units` }).waitFor();
    const profitHead = page.getByRole('columnheader', { name: /Net Profit/ });
    await profitHead.getByRole('button').click();
    expect(await profitHead.getAttribute('aria-sort')).toBe('descending');
    await profitHead.getByRole('button').click();
    expect(await profitHead.getAttribute('aria-sort')).toBe('ascending');
    await page.getByRole('searchbox', { name: 'Search product description' }).fill('GHEE');
    await page.waitForFunction(
      () =>
        JSON.stringify(
          [...document.querySelectorAll('tr[data-product]')].map((r) => r.getAttribute('data-product')),
        ) === '["Desi Ghee 1L"]',
    );

    // CRM & Loyalty: the redemption valued at the configured point value.
    await tab('CRM & Loyalty').click();
    const [points, worth] = numbers(
      image,
      `SELECT -SUM(points), -SUM(points) * (SELECT CAST(value AS REAL) FROM loyalty_config WHERE key = 'rupees_per_point')
       FROM reward_transactions WHERE type = 'REDEEM'`,
    );
    const ravi = page.locator('tr[data-customer="Ravi Kumar"]');
    await ravi.waitFor();
    expect(await ravi.locator('td').allTextContents()).toEqual(['Ravi Kumar', `${points} pts`, rupees(worth)]);
    await page.getByRole('region', { name: 'RFM Customer Segments' }).waitFor();

    // The hosted tabs.
    await tab('GST & Tax Center').click();
    await page.getByRole('heading', { name: 'GST Return Compiler' }).waitFor();
    await tab('Bill History').click();
    await page.locator('tr.bill-row[data-bill="BILL-00001"]').waitFor();

    // Security Audit over the same period: the count against the till rules in SQL, the CSV read back.
    await tab('Security Audit').click();
    const audit = page.getByRole('region', { name: 'Security audit' });
    await audit.getByLabel('Start Date').fill(from);
    await audit.getByLabel('End Date').fill(to);
    await audit.getByRole('button', { name: 'Run Forensic Audit' }).click();
    const [flags] = numbers(
      image,
      `SELECT ${TILL_AUDIT_FLAGS}
       FROM bills WHERE date(created_at, 'localtime') BETWEEN '${from}' AND '${to}'`,
    );
    const total = audit.getByRole('article', { name: 'Total Flagged Invoices' }).locator('strong');
    await total.waitFor();
    expect(Number(await total.textContent())).toBe(flags);
    const [auditFile] = await Promise.all([
      page.waitForEvent('download'),
      audit.getByRole('button', { name: 'Export Audit Report (CSV)' }).click(),
    ]);
    const auditCsv = Papa.parse<string[]>(await readFile(await auditFile.path(), 'utf8'), { skipEmptyLines: true });
    expect(auditCsv.errors).toEqual([]);
    expect(auditCsv.data).toHaveLength(flags + 1);

    // GSTR-1: one row per non-void bill of the period, newest first; Maharashtra's tax as IGST.
    const gstr1 = await exported('GSTR-1 Excel/CSV');
    expect(gstr1.name).toBe(`Storvane_GSTR1_${from}_to_${to}.csv`);
    expect(gstr1.text.charCodeAt(0)).toBe(0xfeff);
    await toastShown('GSTR-1 dynamic CSV generated successfully');
    const sheet = Papa.parse<string[]>(gstr1.text.slice(1)).data;
    const bills = queryImage(
      image,
      `SELECT b.bill_number, b.customer_state, printf('%.2f', b.gst_amount), printf('%.2f', b.net_amount - b.gst_amount)
       FROM bills b WHERE ${inPeriod} ORDER BY b.created_at DESC`,
    )
      .split('\n')
      .map((line) => line.split('|'));
    expect(sheet[0][0]).toBe('Invoice Number');
    expect(sheet.slice(1).map((r) => r[0])).toEqual(bills.map((b) => b[0]));
    for (const [row, [, state, tax, value]] of sheet.slice(1).map((r, i) => [r, bills[i]] as const)) {
      const inter = state !== 'Karnataka';
      expect([row[2], row[4], row[6], row[7], row[8], row[9]]).toEqual([
        inter ? state : 'Local State',
        value,
        inter ? '0.00' : (Number(tax) / 2).toFixed(2),
        inter ? '0.00' : (Number(tax) / 2).toFixed(2),
        inter ? tax : '0.00',
        tax,
      ]);
    }
    expect(bills.some((b) => b[1] === 'Maharashtra')).toBe(true);

    // GSTR-3B: the period's outward supplies and the credit estimated from the electricity bill.
    const gstr3b = await exported('GSTR-3B return summary');
    expect(gstr3b.name).toBe(`Storvane_GSTR3B_${from}_to_${to}.csv`);
    await toastShown('GSTR-3B CSV summary generated successfully');
    const summary = Papa.parse<string[]>(gstr3b.text.slice(1)).data;
    expect(summary).toHaveLength(18);
    expect(summary[4].slice(1)).toEqual([taxable.toFixed(2), '0.00', (gst / 2).toFixed(2), (gst / 2).toFixed(2)]);
    expect(summary[12].slice(1)).toEqual(['0.00', '90.00', '90.00']);
    expect(summary[16]).toEqual(['CGST Tax Net Payable', Math.max(0, gst / 2 - 90).toFixed(2)]);

    // The day's text summary.
    const text = await exported('Daily Text Summary');
    expect(text.name).toBe(`Storvane-Report-${to}.txt`);
    expect(text.text.split('\n')[0]).toMatch(/^📊 Daily Report — /);
    await toastShown('Report exported to text');
    expect(await toastTexts(page)).not.toContainEqual(expect.stringContaining('failed'));
  });
});
