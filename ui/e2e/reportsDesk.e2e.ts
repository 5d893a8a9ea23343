// The owner's analysis desk on a generated two months of trade: profit and loss and dead stock
// against the saved image's own sums, and the till audit of the same image, run by the core in a
// page of its own, whose count and CSV match rules written again here in SQL.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import Papa from 'papaparse';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openBenchPage } from '../../tools/bench/wasmPage.mjs';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import { SHOP_SQL, TILL_AUDIT_FLAGS } from './shop';
import { firstStart, PINS, SHOTS, signInAs, waitForScreen } from './journey';

let server: AppServer;
let page: Page;

useJourneys((j) => ({ server, page } = j));

const ROOT = fileURLToPath(new URL('../../', import.meta.url));

// Ninety bills 16 hours apart (the last 60 days): butter for the first sixty, ghee before that, so
// ghee has been idle about 40 days; the two demo products were made 100 days ago and never sold.
// Every fifth bill has no salesman, every seventh a 42 % discount, every eleventh was voided
// 12 minutes after the sale, every thirteenth is a round 300 with a discount.
const MONTHS_SQL = `${SHOP_SQL}
UPDATE products SET created_at = datetime('now', '-100 days');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 90)
INSERT INTO bills (bill_number, salesman_id, salesman_name, gross_amount, total_discount, gst_amount, net_amount,
  change_amount, payment_mode, status, created_at, voided_at)
  SELECT printf('BILL-%05d', i), CASE WHEN i % 5 = 0 THEN NULL ELSE 1 END, 'Arjun',
    285, CASE WHEN i % 7 = 0 THEN 120 WHEN i % 13 = 0 THEN 17 ELSE 0 END, 33,
    CASE WHEN i % 7 = 0 THEN 198 WHEN i % 13 = 0 THEN 300 ELSE 318 END,
    0, 'CASH', CASE WHEN i % 11 = 0 THEN 'VOID' ELSE 'COMPLETED' END,
    datetime('now', printf('-%d hours', 16 * i)),
    CASE WHEN i % 11 = 0 THEN datetime('now', printf('-%d hours', 16 * i), '+12 minutes') END
  FROM n;
INSERT INTO bill_items (bill_id, product_id, product_name, quantity, mrp, selling_price, purchase_price, gst_rate,
  gst_amount, total)
  SELECT b.id, p.id, p.name, 1, p.mrp, 285, p.purchase_price, 12, 33, b.net_amount - 33
  FROM bills b JOIN products p ON p.name = CASE WHEN b.id <= 60 THEN 'Amul Butter 500g' ELSE 'Desi Ghee 1L' END;
`;

const rupees = (n: number) => `₹${n.toLocaleString('en-IN', { maximumFractionDigits: 0 })}`;
const numbers = (image: Buffer, sql: string) => queryImage(image, sql).split('|').map(Number);

describe("the owner's analysis desk", () => {
  it('shows profit and loss, dead stock and the till audit that match the saved bills', async () => {
    await firstStart(page, server.url);
    await storeImage(page, changedImage(await savedImage(page), MONTHS_SQL));
    await page.reload();
    await signInAs(page, PINS.owner);
    const image = await savedImage(page);
    const [from, to] = queryImage(image, `SELECT date('now', 'localtime', '-61 days'), date('now', 'localtime')`).split(
      '|',
    );

    // Profit and loss over the whole stretch.
    await page.keyboard.press('Control+p');
    await waitForScreen(page, '/pnl', 'P&L Report');
    await page.getByRole('article', { name: 'Net result' }).waitFor();
    await page.getByLabel('From date').fill(from);
    await page.getByLabel('To date').fill(to);
    await page.getByRole('button', { name: 'Generate Report' }).click();
    await page.getByRole('button', { name: 'Generate Report' }).waitFor();
    const [taxable, gst, cogs] = numbers(
      image,
      `SELECT SUM(b.net_amount) - SUM(b.gst_amount), SUM(b.gst_amount),
              (SELECT SUM(i.quantity * p.purchase_price) FROM bill_items i JOIN products p ON p.id = i.product_id
               JOIN bills v ON v.id = i.bill_id WHERE v.status <> 'VOID')
       FROM bills b WHERE b.status <> 'VOID'`,
    );
    const card = (label: string) => page.getByRole('article', { name: label }).locator('strong').textContent();
    expect(await card('Total Revenue')).toBe(rupees(taxable));
    expect(await card('GST Collected')).toBe(rupees(gst));
    expect(await card('Cost of Goods (COGS)')).toBe(rupees(cogs));
    expect(await card('Gross Profit')).toBe(rupees(taxable - cogs));
    const net = taxable - cogs;
    expect(await page.getByRole('article', { name: 'Net result' }).textContent()).toBe(
      `NET ${net >= 0 ? 'PROFIT' : 'LOSS'}${rupees(Math.abs(net))}Operating Margin: ${((net / taxable) * 100).toFixed(2)}%`,
    );

    // Dead stock: products in stock whose last bill, or creation, is at least 30 or 60 local days back.
    const idle = (days: number) =>
      queryImage(
        image,
        `SELECT name FROM products p WHERE stock_quantity > 0 AND julianday(date('now', 'localtime')) -
           julianday(date(COALESCE((SELECT MAX(b.created_at) FROM bills b JOIN bill_items i ON i.bill_id = b.id
             WHERE i.product_id = p.id), p.created_at), 'localtime')) >= ${days} ORDER BY name`,
      )
        .split('\n')
        .filter(Boolean);
    await page.keyboard.press('Control+m');
    await waitForScreen(page, '/dead-stock', 'Dead Stock');
    const listed = async (choice: string, expected: string[]) => {
      await page.getByRole('button', { name: choice }).click();
      await page.waitForFunction((n) => document.querySelectorAll('tr[data-product]').length === n, expected.length);
      const names = await page
        .locator('tr[data-product]')
        .evaluateAll((rows) => rows.map((r) => r.getAttribute('data-product')));
      expect([...names].sort()).toEqual(expected);
    };
    expect(idle(30)).toContain('Desi Ghee 1L');
    expect(idle(60)).not.toContain('Desi Ghee 1L');
    await listed('60+ Days', idle(60));
    await listed('30+ Days', idle(30));
    const [capital] = numbers(
      image,
      `SELECT SUM(mrp * stock_quantity) FROM products WHERE name IN (${idle(30)
        .map((n) => `'${n.replace(/'/g, "''")}'`)
        .join(',')})`,
    );
    expect(await page.locator('[data-figure="capital"]').textContent()).toBe(rupees(capital));
    await page.screenshot({ path: join(SHOTS, 'dead-stock.png') });

    // The till audit of the same image by the core, and its CSV read back.
    const [flags, high] = numbers(
      image,
      `SELECT ${TILL_AUDIT_FLAGS},
              SUM((total_discount * 1.0 / gross_amount > 0.4) + (status = 'VOID'))
       FROM bills WHERE date(created_at, 'localtime') BETWEEN '${from}' AND '${to}'`,
    );
    const file = join(SHOTS, 'reports-desk.sqlite');
    writeFileSync(file, image);
    const bench = await openBenchPage({ root: ROOT, benchDir: SHOTS, wasmDir: join(ROOT, 'build/wasm/core') });
    try {
      const audit = await (bench.page as Page).evaluate(
        async ({ url, period }: { url: string; period: string[] }) => {
          const sv = (globalThis as unknown as { svBench: Record<string, (...a: unknown[]) => unknown> }).svBench;
          await sv.create(false);
          await sv.open(url);
          const result = sv.call('runAnomalyAudit', period) as { summary: { total: number; high: number } };
          return { summary: result.summary, csv: sv.call('buildAuditCsv', [result]) as string };
        },
        { url: bench.url(file), period: [from, to] },
      );
      expect(audit.summary.total).toBe(flags);
      expect(audit.summary.high).toBe(high);
      const parsed = Papa.parse<string[]>(audit.csv, { skipEmptyLines: true });
      expect(parsed.errors).toEqual([]);
      expect(parsed.data[0]).toEqual(['Bill No', 'Flag', 'Severity', 'Detail', 'Date']);
      expect(parsed.data).toHaveLength(flags + 1);
      expect(parsed.data.slice(1).every((row) => row.length === 5)).toBe(true);
    } finally {
      await bench.close();
    }
  });
});
