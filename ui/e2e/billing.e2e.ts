// The till as a cashier uses it: scanned products, a supervisor-approved price cut, a customer
// registered and one with points, a coupon, cash with change, Ctrl+S; then the saved image read
// with sqlite3. And shelf labels from the bulk screen, rendered and read back with zbarimg.
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { serveE2eWeb, type AppServer } from './appServer';
import { useJourneys } from './hooks';
import type { Session } from './browser';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import { SHOP_SQL } from './shop';
import { errorsIn, firstStart, PINS, SHOTS, signInAs, typeOnKeypad, waitForPath, waitForScreen } from './journey';

let server: AppServer;
let session: Session;
let page: Page;

useJourneys((j) => ({ server, session, page } = j));

// The till's shop, and a salesman to attribute the sale to.
const SHOP = `${SHOP_SQL}
INSERT INTO salesmen (name, phone, default_commission_pct) VALUES ('Arjun', '9988776655', 3);
`;

/** First start, the shop's records (and any more) written into the saved image, and a fresh start on it. */
async function openShop(url = server.url, more = ''): Promise<void> {
  await firstStart(page, url);
  await storeImage(page, changedImage(await savedImage(page), SHOP + more));
  await page.reload();
}

/** A recommendation endpoint on loopback that records what it is asked and suggests one product. */
async function startRecommender() {
  const asked: unknown[] = [];
  const endpoint = createServer((req, res) => {
    const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': 'Content-Type' };
    if (req.method === 'OPTIONS') return void res.writeHead(204, cors).end();
    let body = '';
    req.on('data', (chunk: Buffer) => (body += chunk.toString()));
    req.on('end', () => {
      asked.push(JSON.parse(body));
      res
        .writeHead(200, { ...cors, 'Content-Type': 'application/json' })
        .end(JSON.stringify({ recommendations: ['Desi Ghee 1L'], score: 0.9 }));
    });
  });
  await new Promise<void>((resolve) => endpoint.listen(0, '127.0.0.1', () => resolve()));
  const origin = `http://127.0.0.1:${(endpoint.address() as AddressInfo).port}`;
  return { origin, asked, close: () => new Promise<void>((resolve) => endpoint.close(() => resolve())) };
}

const toast = (text: string) => page.locator('.toast', { hasText: text });
const cartLines = () => page.locator('.till-line');
const stored = async (sql: string) => queryImage(await savedImage(page), sql);

/**
 * A scanner: the whole code as one burst of keys 5 ms apart, then Enter. Every key is sent before
 * any answer is awaited and carries the time it was pressed, so a busy test machine handing them
 * over late cannot split the burst.
 */
async function scan(code: string): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  const start = Date.now() / 1000;
  let n = 0;
  const key = (type: 'keyDown' | 'keyUp', key: string, extra: Record<string, unknown> = {}) =>
    cdp.send('Input.dispatchKeyEvent', { type, key, timestamp: start + 0.005 * n++, ...extra });
  const sent: Array<Promise<unknown>> = [];
  for (const c of code)
    sent.push(
      key('keyDown', c, { text: c, code: /\d/.test(c) ? `Digit${c}` : `Key${c.toUpperCase()}` }),
      key('keyUp', c),
    );
  sent.push(
    key('keyDown', 'Enter', { code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' }),
    key('keyUp', 'Enter', { code: 'Enter', windowsVirtualKeyCode: 13 }),
  );
  await Promise.all(sent);
  await cdp.detach();
}

describe('the till', () => {
  it('a cashier makes a full sale, and the saved image holds exactly that sale', async () => {
    await openShop();
    await signInAs(page, PINS.cashier);
    await waitForScreen(page, '/billing', 'Billing');
    await page.getByText('Your cart is empty').waitFor();
    const search = page.getByRole('textbox', { name: 'Search products' });
    expect(await search.evaluate((el) => el === document.activeElement)).toBe(true);

    // Quick add: the accent of the category, stock badges, a disabled sold-out product.
    const quick = page.getByRole('region', { name: 'Quick Add' });
    await quick.getByRole('button', { name: /Amul Butter/ }).waitFor();
    expect(await quick.getByRole('button', { name: /Sold Out Soap/ }).isDisabled()).toBe(true);
    expect(await quick.getByRole('button', { name: /Sold Out Soap/ }).getAttribute('title')).toBe('Out of stock');
    expect(await quick.getByRole('button', { name: /Amul Butter/ }).getAttribute('title')).toBe(
      'Amul Butter 500g — Stock: 20',
    );
    expect(await quick.locator('.till-badge').allTextContents()).toEqual(['20 left', 'Low: 8', 'Out of Stock']);

    // A slow typist (80 ms a key) outside any field: no scan, nothing added, nothing said.
    await page.getByRole('heading', { name: 'Current Transaction' }).click();
    await page.keyboard.type('89012345', { delay: 80 });
    await page.keyboard.press('Enter');
    await page.waitForTimeout(300);
    expect(await cartLines().count()).toBe(0);
    expect(await page.locator('.toast').count()).toBe(0);

    // A scan into the focused search box adds the product once; two more scans elsewhere.
    await search.focus();
    await scan('8901234567890');
    await cartLines().first().waitFor();
    await page.getByRole('heading', { name: 'Current Transaction' }).click();
    await scan('8901234567891');
    await page.locator('.till-line[data-product="Blue Denim Jeans"]').waitFor();
    await scan('8901262150019');
    await page.locator('.till-line[data-product="Amul Butter 500g"]').waitFor();
    expect(await cartLines().count()).toBe(3);
    expect(await page.getByLabel('Quantity of Classic White T-Shirt').inputValue()).toBe('1');
    expect(await search.inputValue()).toBe('');
    // An unknown code is named.
    await scan('7000000000000');
    await toast('Product not found for barcode: 7000000000000').waitFor();

    // A lower price needs a supervisor: the owner's PIN grants it.
    await page.getByLabel('Price of Classic White T-Shirt').fill('350');
    const dialog = page.getByRole('dialog', { name: 'Authorization Required' });
    await dialog.waitFor();
    await page.screenshot({ path: `${SHOTS}till-supervisor.png` });
    await typeOnKeypad(page, PINS.owner);
    await dialog.getByRole('button', { name: 'VERIFY' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page
      .locator('.till-line[data-product="Classic White T-Shirt"] .till-line-total', { hasText: '₹350' })
      .waitFor();

    // The salesman list masks phones.
    const salesman = page.getByLabel('Assigned Salesman');
    expect(await salesman.locator('option').allTextContents()).toEqual(['(No Salesman)', 'Arjun - XXXXXX6655']);
    await salesman.selectOption({ label: 'Arjun - XXXXXX6655' });

    // A new customer registered by phone.
    const customerSearch = page.getByRole('textbox', { name: 'Search customer by name or phone' });
    await customerSearch.fill('9123456780');
    await page.getByRole('button', { name: '+ Register New Customer' }).click();
    const form = page.getByRole('form', { name: 'Register New Customer' });
    expect(await form.getByLabel('Mobile Phone').inputValue()).toBe('9123456780');
    await form.getByRole('button', { name: 'Register' }).click();
    await toast('Customer name is required').waitFor();
    await form.getByLabel('Name').fill('Meera Nair');
    await form.getByRole('button', { name: 'Register' }).click();
    await toast('Customer registered successfully').waitFor();
    await page.locator('.till-customer-panel[data-customer="Meera Nair"]').waitFor();

    // The buyer is a known customer with points instead.
    await page.getByRole('button', { name: 'Remove customer' }).click();
    await customerSearch.fill('Ravi');
    await page.getByRole('option', { name: /Ravi Kumar/ }).click();
    await page.locator('.till-customer-panel', { hasText: 'Points: 500' }).waitFor();

    // Coupon, typed in lower case and taken in capitals; then all 500 points.
    const coupon = page.getByRole('textbox', { name: 'Enter coupon code' });
    await coupon.fill('save50');
    expect(await coupon.inputValue()).toBe('SAVE50');
    await coupon.press('Enter');
    await page.locator('.till-applied[data-coupon="SAVE50"]').waitFor();
    await page.getByRole('button', { name: 'Redeem Points' }).click();
    await toast('Redeemed 500 points!').waitFor();

    // 350 + 1299 + 275 = 1924 net, GST 115.45, less 50 and 125 (500 points at 0.25): 1864.45.
    expect(await page.getByTestId('payable').textContent()).toBe('₹1,864.45');
    await page.getByLabel('Cash Tendered').fill('1864.44');
    await page.keyboard.press('Control+s');
    await toast('Insufficient cash received').waitFor();
    await page.getByLabel('Cash Tendered').fill('2000');
    await page.getByText('Change: ₹135.55').waitFor();
    await page.screenshot({ path: `${SHOTS}till-ready.png` });

    await page.keyboard.press('Control+s');
    await toast('You earned 1864 points').waitFor();
    await page.getByText('Bill BILL-00001 processed for ₹1,864.45').waitFor();
    await page.getByText('Your cart is empty').waitFor();
    expect(await customerSearch.inputValue()).toBe('');
    expect(await page.getByLabel('Cash Tendered').inputValue()).toBe('');
    await page.screenshot({ path: `${SHOTS}till-saved.png` });

    // The receipt went to the print path: a hidden frame holding it.
    const receipt = page.frames().find((f) => f !== page.mainFrame());
    expect(receipt).toBeDefined();
    const receiptText = await receipt!.locator('body').innerText();
    expect(receiptText).toContain('Bill No: BILL-00001');
    expect(receiptText).toContain('Customer: Ravi Kumar');
    expect(receiptText).toContain('Amul Butter 500g');

    // The saved image: the bill, its items, the stock, the ledger, the coupon, the new customer.
    expect(
      await stored(
        'SELECT bill_number, salesman_name, commission_pct, gross_amount, round(total_discount, 2), ' +
          'round(gst_amount, 2), round(net_amount, 2), payment_mode, cash_received, round(change_amount, 2), ' +
          'customer_name, points_earned, points_redeemed, points_discount, coupon_code, coupon_discount, ' +
          "coupon_id = (SELECT id FROM coupons WHERE code = 'SAVE50'), status FROM bills",
      ),
    ).toBe(
      'BILL-00001|Arjun|3.0|2283.0|534.0|115.45|1864.45|CASH|2000.0|135.55|Ravi Kumar|1864|500|125.0|SAVE50|50.0|1|COMPLETED',
    );
    expect(
      await stored(
        'SELECT product_name, quantity, mrp, selling_price, discount, gst_rate, round(gst_amount, 2), total FROM bill_items ORDER BY id',
      ),
    ).toBe(
      [
        'Classic White T-Shirt|1|499.0|350.0|0.0|5.0|17.5|350.0',
        'Blue Denim Jeans|1|1499.0|1299.0|0.0|5.0|64.95|1299.0',
        'Amul Butter 500g|1|285.0|275.0|0.0|12.0|33.0|275.0',
      ].join('\n'),
    );
    expect(
      await stored(
        "SELECT name, stock_quantity FROM products WHERE name IN ('Classic White T-Shirt', 'Blue Denim Jeans', 'Amul Butter 500g') ORDER BY name",
      ),
    ).toBe('Amul Butter 500g|19\nBlue Denim Jeans|29\nClassic White T-Shirt|49');
    expect(
      await stored(
        "SELECT type, points, bill_id FROM reward_transactions WHERE customer_id = (SELECT id FROM customers WHERE phone = '9876543210') ORDER BY points",
      ),
    ).toBe('REDEEM|-500|1\nEARN|500|\nEARN|1864|1');
    expect(await stored("SELECT loyalty_points FROM customers WHERE phone = '9876543210'")).toBe('1864');
    expect(await stored("SELECT used_count, is_active FROM coupons WHERE code = 'SAVE50'")).toBe('1|1');
    expect(await stored("SELECT name FROM customers WHERE phone = '9123456780'")).toBe('Meera Nair');
    expect(errorsIn(session.consoleLines)).toEqual([]);
  });

  it('the keyboard rules: Ctrl+S on an empty cart, Enter in the search box, out-of-stock refusals', async () => {
    await openShop();
    await signInAs(page, PINS.admin);
    await page.keyboard.press('Control+b');
    await waitForPath(page, '/billing');
    await page.keyboard.press('Control+s');
    await toast('Cart is empty').waitFor();
    expect(await page.evaluate(() => location.hash)).toBe('#/billing');

    // Enter takes the one result of a typed name; a manager lowers a price without a supervisor.
    const search = page.getByRole('textbox', { name: 'Search products' });
    await search.pressSequentially('ghee', { delay: 90 });
    await page.getByRole('option', { name: /Desi Ghee 1L/ }).waitFor();
    await search.press('Enter');
    await page.locator('.till-line[data-product="Desi Ghee 1L"]').waitFor();
    await page.getByLabel('Price of Desi Ghee 1L').fill('600');
    await page.locator('.till-line[data-product="Desi Ghee 1L"] .till-line-total', { hasText: '₹600' }).waitFor();
    expect(await page.getByRole('dialog', { name: 'Authorization Required' }).count()).toBe(0);

    // Spaces list the first ten products; the sold-out one is refused from there.
    await search.fill(' ');
    await page.getByRole('option', { name: /Sold Out Soap/ }).click();
    await toast('⚠️ Sold Out Soap is completely out of stock!').waitFor();
    expect(await page.locator('.till-line').count()).toBe(1);
    await page.getByLabel('Commission Rate (%)').waitFor();
  });
});

describe('suggestions', () => {
  it('asks the endpoint once the cart has been still for 400 ms, and a chip fills the search box', async () => {
    const recommender = await startRecommender();
    const app = await serveE2eWeb([recommender.origin]);
    try {
      const settings = `INSERT OR REPLACE INTO settings (key, value) VALUES ('ai_enabled', 'true'), ('ai_endpoint', '${recommender.origin}/recommend');`;
      await openShop(app.url, settings);
      await signInAs(page, PINS.cashier);
      await waitForPath(page, '/billing');
      // Two scans in quick succession make one request naming both products, with the fixed id.
      await scan('8901234567890');
      await scan('8901262150019');
      await page.getByRole('button', { name: '+ Desi Ghee 1L' }).click();
      expect(recommender.asked).toEqual([
        { customer_id: 99, recent_purchases: ['Classic White T-Shirt', 'Amul Butter 500g'] },
      ]);
      const search = page.getByRole('textbox', { name: 'Search products' });
      expect(await search.inputValue()).toBe('Desi Ghee 1L');
      expect(await search.evaluate((el) => el === document.activeElement)).toBe(true);
      expect(errorsIn(session.consoleLines)).toEqual([]);
    } finally {
      await app.close();
      await recommender.close();
    }
  });
});

describe('shelf labels', () => {
  it('labels printed from the bulk screen read back as their codes, an invalid EAN-13 as Code 128 bars', async () => {
    await openShop();
    await signInAs(page, PINS.owner);
    await page.keyboard.press('Control+y');
    await waitForPath(page, '/labels');
    const find = page.getByRole('searchbox', { name: 'Search products' });
    for (const name of ['Amul Butter', 'Desi Ghee']) {
      await find.fill(name);
      await page
        .getByRole('list', { name: 'Search results' })
        .getByRole('button', { name: new RegExp(name) })
        .click();
    }
    await page.getByRole('button', { name: /Print Batch \(2 labels\)/ }).click();
    await page.waitForFunction(() => document.querySelectorAll('iframe').length >= 2);

    const labels = await page.evaluate(() =>
      Array.from(document.querySelectorAll('iframe'), (f) => f.contentDocument?.documentElement.outerHTML ?? ''),
    );
    const codes: string[] = [];
    for (const [i, html] of labels.entries()) {
      expect(html).not.toContain('barcode unavailable');
      const view = await session.context.newPage();
      await view.setViewportSize({ width: 1400, height: 900 });
      // Four times the label's size, as a close-up photograph would be, for the reader.
      await view.setContent(
        html.replace(/<script>[\s\S]*?<\/script>/g, '').replace('</head>', '<style>html{zoom:4}</style></head>'),
      );
      const png = `${SHOTS}label-${i}.png`;
      await view.screenshot({ path: png, scale: 'device' });
      await view.close();
      codes.push(
        execFileSync('zbarimg', ['--quiet', '--raw', png], {
          encoding: 'utf8',
          stdio: ['ignore', 'pipe', 'ignore'],
        }).trim(),
      );
    }
    expect(codes.sort()).toEqual(['8901262150019', '8903000000019']);
  });
});
