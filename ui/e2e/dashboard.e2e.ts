// The owner's dashboard on a shop with two sales today, one of them voided, an older sale and an
// expense: its revenue, bill count, best sellers and sales team match the saved image's own sums;
// a sale made while it stays open shows after the next 30-second refresh, with no reload. The
// page's clock is driven by the browser tools, never waited out.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import { SHOP_SQL } from './shop';
import { firstStart, PINS, SHOTS, signInAs, waitForTitle } from './journey';

let server: AppServer;
let page: Page;

useJourneys((j) => ({ server, page } = j));

// Noon of today in the shop's zone (the browser and this process share TZ).
const now = new Date();
const NOON = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 12, 0, 0);
const pad = (n: number) => String(n).padStart(2, '0');
const TODAY = `${NOON.getFullYear()}-${pad(NOON.getMonth() + 1)}-${pad(NOON.getDate())}`;
/** The stored UTC stamp of `hours` before noon today. */
const before = (hours: number) =>
  new Date(NOON.getTime() - hours * 3_600_000).toISOString().slice(0, 19).replace('T', ' ');

// Arjun sold two butters this morning; Meena's ghee sale was voided; an older sale of three
// butters two days ago; 150 spent on tea for the staff today.
const SALES_SQL = `${SHOP_SQL}
INSERT INTO bills (bill_number, salesman_name, commission_pct, gross_amount, total_discount, gst_amount, net_amount,
  payment_mode, status, voided_at, created_at)
VALUES ('BILL-00001', 'Arjun', 2, 570, 20, 66, 616, 'CASH', 'COMPLETED', NULL, '${before(3)}'),
       ('BILL-00002', 'Meena', 1, 620, 0, 74.4, 694.4, 'UPI', 'VOID', '${before(1)}', '${before(2)}'),
       ('BILL-00003', 'Arjun', 2, 825, 0, 99, 924, 'CASH', 'COMPLETED', NULL, '${before(48)}');
INSERT INTO bill_items (bill_id, product_id, product_name, quantity, mrp, selling_price, purchase_price, gst_rate,
  gst_amount, total)
SELECT b.id, p.id, p.name, q.qty, p.mrp, p.selling_price, p.purchase_price, p.gst_rate, q.gst, q.total
  FROM (SELECT 'BILL-00001' AS bill, 'Amul Butter 500g' AS product, 2 AS qty, 66 AS gst, 550 AS total
        UNION ALL SELECT 'BILL-00002', 'Desi Ghee 1L', 1, 74.4, 620
        UNION ALL SELECT 'BILL-00003', 'Amul Butter 500g', 3, 99, 825) q
  JOIN bills b ON b.bill_number = q.bill JOIN products p ON p.name = q.product;
INSERT INTO expenses (title, amount, category, payment_mode, date, expense_date)
VALUES ('Tea for staff', 150, 'Miscellaneous', 'CASH', '${TODAY}', '${TODAY}');
`;

// Today's figures as the image holds them: voided bills left out.
const TODAY_BILLS = `FROM bills b WHERE COALESCE(b.status, '') != 'VOID' AND date(b.created_at, 'localtime') = '${TODAY}'`;
const rupees = (n: number) => `₹${Math.floor(n).toLocaleString('en-IN')}`;

// The page's database module, kept aside as the page creates it, so a sale can be committed in
// this window's own database while the dashboard stays on screen.
function keepCoreModule() {
  type Factory = (args: unknown) => Promise<unknown>;
  let factory: Factory | undefined;
  Object.defineProperty(globalThis, 'createStorvaneCore', {
    configurable: true,
    get: () =>
      factory &&
      (async (args: unknown) => {
        const mod = await (factory as Factory)(args);
        (globalThis as { __e2eCore?: unknown }).__e2eCore = mod;
        return mod;
      }),
    set: (f: Factory) => {
      factory = f;
    },
  });
}

// The interface's own client of the core's boundary, run in the page.
const CLIENT = readFileSync(new URL('../src/data/coreClient.js', import.meta.url), 'utf8').replace(/^export /gm, '');

interface Sold {
  bill: { id: number; net_amount: number };
  items: Array<{ product_name: string; quantity: number; total: number }>;
}

async function sellInPage(sale: object): Promise<Sold> {
  return page.evaluate<Sold>(
    `(() => { ${CLIENT}
      const client = createCoreClient(globalThis.__e2eCore);
      const bill = resultOf(client.call('createBill', [${JSON.stringify(sale)}]));
      return { bill, items: resultOf(client.call('getBillItems', [bill.id])) };
    })()`,
  );
}

const card = (label: string) => page.locator(`.stat-card[aria-label="${label}"]`);
const cardValue = (label: string) => card(label).locator('.stat-card-value');
const rowsOf = (region: string) =>
  page
    .getByRole('region', { name: region })
    .locator('tbody tr')
    .evaluateAll((rows) =>
      rows.map((r) => [...r.querySelectorAll('td')].map((td) => td.textContent?.trim()).join(' | ')),
    );

async function waitForText(locator: ReturnType<typeof card>, text: string): Promise<void> {
  await expect.poll(() => locator.textContent(), { timeout: 10_000 }).toBe(text);
}

describe('dashboard', () => {
  it("shows today's figures without the voided bill, and a new sale after the next 30-second refresh", async () => {
    await page.clock.install({ time: NOON });
    await page.addInitScript(keepCoreModule);
    await firstStart(page, server.url);
    await storeImage(page, changedImage(await savedImage(page), SALES_SQL));
    await page.reload();
    await signInAs(page, PINS.owner);
    await waitForTitle(page, 'Dashboard');
    await page.getByRole('heading', { name: 'Executive Dashboard' }).waitFor();

    const image = await savedImage(page);
    const q = (sql: string) => queryImage(image, sql);
    const [revenue, bills] = q(`SELECT SUM(b.net_amount), COUNT(*) ${TODAY_BILLS}`).split('|').map(Number);
    expect([revenue, bills]).toEqual([616, 1]);
    await waitForText(cardValue('Total Revenue (Today)'), rupees(revenue));
    expect(await card('Total Revenue (Today)').textContent()).toContain(`${bills} invoices generated`);
    await waitForText(
      cardValue('Expenses (Today)'),
      rupees(Number(q(`SELECT SUM(amount) FROM expenses WHERE date = '${TODAY}'`))),
    );
    expect(await card('Expenses (Today)').textContent()).toContain('1 transactions logged');
    await waitForText(cardValue('Net Profit (Today)'), rupees(616 - 150));
    expect(await card('Net Profit (Today)').textContent()).toContain(`${((466 / 616) * 100).toFixed(1)}% margin`);

    const bestSellers = () =>
      q(
        `SELECT i.product_name, SUM(i.quantity), SUM(i.total) FROM bill_items i JOIN bills b ON b.id = i.bill_id
         WHERE COALESCE(b.status, '') != 'VOID' AND date(b.created_at, 'localtime') = '${TODAY}'
         GROUP BY i.product_name ORDER BY 2 DESC`,
      )
        .split('\n')
        .map((r) => r.split('|'))
        .map(([name, qty, total]) => `${name} | ${Number(qty)} units | ${rupees(Number(total))}`);
    expect(bestSellers()).toEqual(['Amul Butter 500g | 2 units | ₹550']);
    expect(await rowsOf('Bestselling Products')).toEqual(bestSellers());
    // 2 % of Arjun's 616; Meena's only bill is void.
    expect(await rowsOf('Top Performing Sales Team')).toEqual(['Arjun | ₹616 | ₹12']);
    // The ghee (8 left, reorder at 10) and the sold-out soap, lowest stock first.
    expect(await rowsOf('Stock Replenishment Required')).toEqual(['Sold Out Soap | 0 PC', 'Desi Ghee 1L | 8 PC']);
    await page.screenshot({ path: `${SHOTS}dashboard.png` });

    // Gone after any reload.
    await page.evaluate(() => ((globalThis as { __sameDocument?: boolean }).__sameDocument = true));

    // A sale of one ghee, committed in this window's database while the dashboard stays open.
    const ghee = q(
      "SELECT id, mrp, selling_price, purchase_price, gst_rate, stock_quantity FROM products WHERE name = 'Desi Ghee 1L'",
    )
      .split('|')
      .map(Number);
    const sold = await sellInPage({
      lines: [
        {
          product_id: ghee[0],
          product_name: 'Desi Ghee 1L',
          barcode: '8903000000019',
          barcode_format: 'EAN-13',
          image_key: null,
          quantity: 1,
          mrp: ghee[1],
          selling_price: ghee[2],
          purchase_price: ghee[3],
          discount: 0,
          gst_rate: ghee[4],
          stock_quantity: ghee[5],
        },
      ],
      salesmanId: null,
      salesmanName: '',
      commissionPct: 0,
      paymentMode: 'CASH',
      cashReceived: 1000,
    });
    const after = revenue + sold.bill.net_amount;
    // Nothing moves until the timer fires.
    expect(await cardValue('Total Revenue (Today)').textContent()).toBe(rupees(revenue));
    const refreshedBefore = await page.locator('.dashboard-screen').getAttribute('data-refreshed');

    await page.clock.fastForward(30_000);
    await waitForText(cardValue('Total Revenue (Today)'), rupees(after));
    expect(await page.locator('.dashboard-screen').getAttribute('data-refreshed')).not.toBe(refreshedBefore);
    expect(await card('Total Revenue (Today)').textContent()).toContain('2 invoices generated');
    expect(await rowsOf('Bestselling Products')).toEqual([
      'Amul Butter 500g | 2 units | ₹550',
      `Desi Ghee 1L | 1 units | ${rupees(sold.items[0].total)}`,
    ]);
    expect(await rowsOf('Stock Replenishment Required')).toEqual(['Sold Out Soap | 0 PC', 'Desi Ghee 1L | 7 PC']);
    expect(await page.evaluate(() => (globalThis as { __sameDocument?: boolean }).__sameDocument)).toBe(true);
  });
});
