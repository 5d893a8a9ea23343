// The browser build keeps the database in IndexedDB as an image plus a log of page batches: a sale
// acknowledged at the till is in the log at once, and a reload rebuilds the database with it.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { serveE2eWeb, type AppServer } from './appServer';
import { openBrowser, type Session } from './browser';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import { SHOP_SQL } from './shop';
import { firstStart, PINS, sellOneButterForCash, signInAs, signInScreen, waitForPath } from './journey';

let server: AppServer;
let session: Session;
let page: Page;

// No rate service: nothing here looks at exchange rates.
beforeAll(async () => (server = await serveE2eWeb()));
afterAll(() => server.close());
beforeEach(async () => {
  session = await openBrowser();
  page = session.page;
});
afterEach(() => session.close());

/** The entries of the page log (batches and generation headers), read straight from IndexedDB. */
const logEntries = () =>
  page.evaluate(
    () =>
      new Promise<number>((resolve, reject) => {
        const open = indexedDB.open('Storvane_V2_log');
        open.onerror = () => reject(open.error ?? new Error('IndexedDB request failed'));
        open.onsuccess = () => {
          const db = open.result;
          const count = db.transaction('log', 'readonly').objectStore('log').count();
          count.onsuccess = () => (db.close(), resolve(count.result));
          count.onerror = () => reject(count.error ?? new Error('IndexedDB request failed'));
        };
      }),
  );

describe('the database in IndexedDB', () => {
  it('a sale acknowledged at the till is rebuilt from the page log after a reload', async () => {
    await firstStart(page, server.url);
    await storeImage(page, changedImage(await savedImage(page), SHOP_SQL));
    await page.reload();
    await signInAs(page, PINS.cashier);
    await waitForPath(page, '/billing');

    const quick = page.getByRole('region', { name: 'Quick Add' });
    await quick.getByRole('button', { name: /Amul Butter/ }).click();
    await page.locator('.till-line[data-product="Amul Butter 500g"]').waitFor();
    await page.getByLabel('Cash Tendered').fill('400');
    const before = await logEntries();
    await page.keyboard.press('Control+s');
    await page.locator('.toast', { hasText: 'Bill BILL-00001 saved successfully' }).waitFor();

    // Acknowledged: the sale's pages are in the log already, without any wait for an image.
    expect(await logEntries()).toBeGreaterThan(before);
    // The signed-in session outlives a reload; the database under it is rebuilt.
    await page.reload();
    await waitForPath(page, '/billing');
    // The till reads the rebuilt database: one butter fewer on the shelf.
    await quick.getByRole('button', { name: /Amul Butter/ }).waitFor();
    expect(await quick.getByRole('button', { name: /Amul Butter/ }).getAttribute('title')).toBe(
      'Amul Butter 500g — Stock: 19',
    );

    const image = await savedImage(page);
    expect(queryImage(image, 'SELECT bill_number, round(net_amount, 2), cash_received FROM bills')).toBe(
      'BILL-00001|308.0|400.0',
    );
    expect(queryImage(image, 'SELECT product_name, quantity FROM bill_items')).toBe('Amul Butter 500g|1');
    expect(queryImage(image, 'PRAGMA integrity_check')).toBe('ok');
  });
});

describe('one tab holds the database', () => {
  it('a second tab does not open it until "Use here" takes it over from the first', async () => {
    await firstStart(page, server.url);
    await storeImage(page, changedImage(await savedImage(page), SHOP_SQL));
    await page.reload();
    await signInAs(page, PINS.cashier);
    await sellOneButterForCash(page);
    await page.locator('.toast', { hasText: 'Bill BILL-00001 saved successfully' }).waitFor();
    // The sale's bill, not yet written whole: the page log holds it.
    const second = await session.context.newPage();
    await second.goto(server.url);

    const elsewhere = second.getByRole('heading', { name: 'Storvane is open in another tab.' });
    await elsewhere.waitFor();
    const useHere = second.getByRole('button', { name: 'Use here' });
    expect(await useHere.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await signInScreen(second).count()).toBe(0);
    // The first tab goes on working meanwhile.
    expect(await page.locator('.topbar').count()).toBe(1);

    await second.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Storvane was taken over in another tab.' }).waitFor();
    // The first tab's screen takes no more work.
    expect(await page.locator('.topbar').count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Use here' }).count()).toBe(0);

    await signInScreen(second).waitFor();
    await signInAs(second, PINS.cashier);
    await waitForPath(second, '/billing');
    // The second tab opened what the first stored: its sale is there.
    const image = await savedImage(second);
    expect(queryImage(image, 'SELECT bill_number FROM bills')).toBe('BILL-00001');
    expect(queryImage(image, "SELECT stock_quantity FROM products WHERE name = 'Amul Butter 500g'")).toBe('19');
    expect(queryImage(image, 'PRAGMA integrity_check')).toBe('ok');
    await second.close();
  });
});
