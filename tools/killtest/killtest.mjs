// Kill test: the real desktop host, a stream of sales at the till, and SIGKILL at a seeded random
// moment. After each kill, every sale the cashier was shown as made must be in storvane.sqlite with
// its lines, stock, points and coupon use, and the file must pass PRAGMA integrity_check (opened by
// sqlite3 as the next start opens it, so a journal the kill left is rolled back first). Then a
// damaged file: set aside at the next start, and the application opens the next store.
//
//   node tools/killtest/killtest.mjs [--trials N] [--seed S] [--db small|s3|FILE] [--exe PATH]
//                                    [--max-kill-ms MS]
// --db small (default) builds a shop on a first-start database; s3 uses build/bench/s3.sqlite
// (generated once by storvane-gen-s3). Exit status 1 when a shown sale is missing, a file is
// damaged, or the till could not be driven before the kill.
import {
  copyFileSync,
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import {
  PINS,
  SIGN_IN_TEXT,
  ean13,
  makeHome,
  openWindow,
  requireTools,
  rng,
  running,
  signIn,
  sqlite,
  startDriver,
  until,
  watchToasts,
  removeScratch,
  s3Image,
  untilNewDatabase,
} from './hostWindow.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const trials = Number(option('--trials', '10'));
const seed = Number(option('--seed', '20261216'));
const dbChoice = option('--db', 'small');
const exe = resolve(root, option('--exe', 'build/storvane'));
const maxKillMs = Number(option('--max-kill-ms', dbChoice === 'small' ? '8000' : '15000'));

const PRODUCTS = Array.from({ length: 8 }, (_, i) => ({
  barcode: ean13(`89099${String(i + 1).padStart(7, '0')}`),
  name: `Killtest Item ${i + 1}`,
}));
const CUSTOMERS = Array.from({ length: 4 }, (_, i) => ({
  name: `Killtest Buyer ${i + 1}`,
  phone: `95000000${String(i + 1).padStart(2, '0')}`,
}));
const COUPON = 'KTSAVE';
const INITIAL_STOCK = 1000000;
const esc = (s) => s.replace(/'/g, "''");
const SHOP_SQL = [
  'BEGIN;',
  ...PRODUCTS.map(
    (p) =>
      `INSERT INTO products (barcode, barcode_format, name, category, purchase_price, mrp, selling_price, stock_quantity, reorder_point, gst_rate, is_quick_add) ` +
      `VALUES ('${p.barcode}', 'EAN-13', '${esc(p.name)}', 'Killtest', 50, 120, 100, ${INITIAL_STOCK}, 5, 12, 0);`,
  ),
  ...CUSTOMERS.map(
    (c) =>
      `INSERT INTO customers (name, phone, loyalty_tier, loyalty_points) VALUES ('${esc(c.name)}', '${c.phone}', 'Bronze', 0);`,
  ),
  `INSERT INTO coupons (code, type, value, usage_limit, is_active) VALUES ('${COUPON}', 'FLAT', 10, 100000000, 1);`,
  'COMMIT;',
].join('\n');

function log(...parts) {
  console.log(`[killtest] ${parts.join(' ')}`);
}

async function waitEnded(pidFile, timeoutMs = 30_000) {
  const pid = Number(readFileSync(pidFile, 'utf8'));
  await until(`host ${pid} to end`, async () => (running(pid) ? null : true), timeoutMs);
}

/** A first start makes the database; the shop's rows go in while no host runs. */
async function prepareDatabase(driver, home) {
  if (dbChoice === 'small') {
    const w = await openWindow(driver.base, home.launcher);
    try {
      await untilNewDatabase(w, home);
    } finally {
      await w.close();
    }
    await waitEnded(home.pidFile);
  } else {
    const source = dbChoice === 's3' ? s3Image(root) : resolve(dbChoice);
    if (!existsSync(source)) throw new Error(`${source} is missing`);
    copyFileSync(source, home.database);
  }
  execFileSync('sqlite3', ['-bail', home.database], { input: SHOP_SQL });
}

const CASH_VALUE =
  "const l = Array.from(document.querySelectorAll('label')).find((x) => x.querySelector('span')?.textContent === 'Cash Tendered');" +
  "return l ? l.querySelector('input').value : null;";

/** One sale at the till; answers what the cashier was shown, or throws when the till stops answering. */
async function oneSale(w, r, cash) {
  const cart = new Map();
  const lines = 1 + Math.floor(r() * 3);
  await w.click("//section[@aria-label='Current Transaction']//h3");
  for (let i = 0; i < lines; i++) {
    const p = PRODUCTS[Math.floor(r() * PRODUCTS.length)];
    await w.scan(p.barcode);
    cart.set(p.name, (cart.get(p.name) ?? 0) + 1);
    const want = String(cart.get(p.name));
    await until(`${p.name} x${want} in the cart`, async () =>
      (await w.run(
        'const q = document.querySelector(arguments[0]); return q ? q.value : null',
        `input[aria-label="Quantity of ${p.name}"]`,
      )) === want
        ? true
        : null,
    );
  }
  let customer = null;
  if (r() < 0.5) {
    customer = CUSTOMERS[Math.floor(r() * CUSTOMERS.length)];
    await w.click("//input[@aria-label='Search customer by name or phone']");
    await w.type(customer.phone, 10);
    await w.click(`//ul[@aria-label='Customer results']/li[.//*[text()='${customer.name}']]`);
    await until('the customer panel', () =>
      w.find(`//div[contains(@class,'till-customer-panel') and @data-customer='${customer.name}']`),
    );
  }
  let coupon = false;
  if (r() < 0.3) {
    coupon = true;
    await w.click("//input[@aria-label='Enter coupon code']");
    await w.type(COUPON, 10);
    await w.enter();
    await until('the applied coupon', () =>
      w.find(`//div[contains(@class,'till-applied') and @data-coupon='${COUPON}']`),
    );
  }
  await w.click("//label[span[text()='Cash Tendered']]/input");
  await w.type(String(cash), 10);
  await until('the cash typed', async () => ((await w.run(CASH_VALUE)) === String(cash) ? true : null), 5000);
  const seenBefore = await w.run('return window.__svToasts.length');
  await w.chord('s');
  const shown = await w.runAsync(
    'const from = arguments[0]; const done = arguments[arguments.length - 1];' +
      'const t0 = Date.now();' +
      'const tick = () => { const all = window.__svToasts.slice(from);' +
      '  const hit = all.find((t) => t.error || /You earned|saved successfully/.test(t.text));' +
      '  if (hit) return done(hit); if (Date.now() - t0 > 60000) return done(null); setTimeout(tick, 5); };' +
      'tick();',
    seenBefore,
  );
  if (!shown) throw new Error('no answer to Ctrl+S within 60 s');
  if (shown.error) throw new Error(`the till showed an error: ${shown.text}`);
  return { cash, cart, customer, coupon, shown: shown.text };
}

// The last bill of the prepared shop: a sale is looked for only among later bills, since a large
// shop holds older bills with the same cash amounts.
let billsBefore = 0;

/** Every shown sale is in the file with its rows; stock, points and coupon use add up. */
function checkFile(file, shownSales) {
  const problems = [];
  const integrity = sqlite(file, 'PRAGMA integrity_check');
  const damaged = integrity !== 'ok';
  if (damaged) problems.push(`integrity_check: ${integrity.slice(0, 200)}`);
  let lost = 0;
  for (const s of shownSales) {
    const rows = damaged
      ? ''
      : sqlite(
          file,
          `SELECT id, status, COALESCE(customer_id, ''), COALESCE(coupon_code, ''), points_earned FROM bills WHERE cash_received = ${s.cash} AND id > ${billsBefore}`,
        );
    if (!rows) {
      lost++;
      problems.push(`sale with cash ${s.cash} ("${s.shown}") is missing`);
      continue;
    }
    const [id, status, customerId, couponCode, pointsEarned] = rows.split('\n')[0].split('|');
    const items = sqlite(
      file,
      `SELECT product_name, SUM(quantity) FROM bill_items WHERE bill_id = ${id} GROUP BY product_name ORDER BY product_name`,
    );
    const want = [...s.cart.entries()]
      .sort(([a], [b]) => (a < b ? -1 : 1))
      .map(([n, q]) => `${n}|${q}`)
      .join('\n');
    const bad = [];
    if (status !== 'COMPLETED') bad.push(`status ${status}`);
    if (items !== want) bad.push(`lines ${JSON.stringify(items)} instead of ${JSON.stringify(want)}`);
    if (s.customer) {
      const cid = sqlite(file, `SELECT id FROM customers WHERE phone = '${s.customer.phone}'`);
      if (customerId !== cid) bad.push(`customer ${customerId} instead of ${cid}`);
      if (Number(pointsEarned) > 0) {
        const earn = sqlite(
          file,
          `SELECT COUNT(*) FROM reward_transactions WHERE bill_id = ${id} AND type = 'EARN' AND points = ${pointsEarned}`,
        );
        if (earn !== '1') bad.push('no EARN row for its points');
      }
    }
    if (s.coupon && couponCode !== COUPON) bad.push(`coupon ${couponCode || '(none)'}`);
    if (bad.length) {
      lost++;
      problems.push(`sale with cash ${s.cash}: ${bad.join('; ')}`);
    }
  }
  if (!damaged) {
    const stock = sqlite(
      file,
      `SELECT p.name FROM products p WHERE p.category = 'Killtest' AND p.stock_quantity != ${INITIAL_STOCK} - ` +
        `(SELECT COALESCE(SUM(i.quantity), 0) FROM bill_items i JOIN bills b ON b.id = i.bill_id WHERE i.product_id = p.id AND b.status != 'VOID')`,
    );
    if (stock) problems.push(`stock does not match the bills for: ${stock.replace(/\n/g, ', ')}`);
    const points = sqlite(
      file,
      `SELECT c.name FROM customers c WHERE c.name LIKE 'Killtest Buyer %' AND c.loyalty_points != ` +
        `(SELECT COALESCE(SUM(points), 0) FROM reward_transactions r WHERE r.customer_id = c.id)`,
    );
    if (points) problems.push(`points do not match the ledger for: ${points.replace(/\n/g, ', ')}`);
    const coupon = sqlite(
      file,
      `SELECT used_count || ' used, ' || (SELECT COUNT(*) FROM bills WHERE coupon_code = '${COUPON}' AND status != 'VOID') || ' bills' ` +
        `FROM coupons WHERE code = '${COUPON}' AND used_count != (SELECT COUNT(*) FROM bills WHERE coupon_code = '${COUPON}' AND status != 'VOID')`,
    );
    if (coupon) problems.push(`coupon use does not match the bills: ${coupon}`);
  }
  return { damaged, lost, problems };
}

async function trial(driver, home, n, totals) {
  const r = rng(seed * 1000 + n);
  const killAfter = Math.floor(r() * maxKillMs);
  const shown = [];
  let killedAt = null;
  let harnessError = null;
  const w = await openWindow(driver.base, home.launcher);
  const pid = Number(readFileSync(home.pidFile, 'utf8'));
  let timer = null;
  try {
    await until('the sign-in screen', () => w.text(SIGN_IN_TEXT), 120_000);
    await signIn(w, PINS.cashier);
    await until('the focused search box', async () =>
      (await w.run("return document.activeElement && document.activeElement.getAttribute('aria-label')")) ===
      'Search products'
        ? true
        : null,
    );
    await watchToasts(w);
    const started = Date.now();
    timer = setTimeout(() => {
      killedAt = Date.now() - started;
      process.kill(pid, 'SIGKILL');
    }, killAfter);
    for (let i = 0; ; i++) {
      const cash = 50000 + n * 1000 + i;
      shown.push(await oneSale(w, r, cash));
    }
  } catch (err) {
    if (killedAt === null) harnessError = err.message;
  } finally {
    clearTimeout(timer);
    if (killedAt === null && running(pid)) {
      killedAt = -1;
      process.kill(pid, 'SIGKILL');
    }
    await w.close();
  }
  await until(`host ${pid} to end`, async () => (running(pid) ? null : true));
  const result = checkFile(home.database, shown);
  totals.shown += shown.length;
  totals.lost += result.lost;
  totals.damaged += result.damaged ? 1 : 0;
  if (harnessError) totals.harness.push(`trial ${n}: ${harnessError}`);
  log(
    `trial ${n}: kill planned at ${killAfter} ms, ${shown.length} sale(s) shown before it,`,
    result.problems.length ? `PROBLEMS: ${result.problems.join('; ')}` : 'all in the file, integrity ok',
    harnessError ? `(till not driven: ${harnessError})` : '',
  );
}

/** A damaged disk file: set aside at the next start, and the application opens. */
async function damagedFile(driver, home, how) {
  const bytes = readFileSync(home.database);
  const damaged = Buffer.from(bytes);
  if (how === 'overwritten') damaged.fill(0xee, 100, 2100); // the schema's own page
  const cut = how === 'torn' ? damaged.subarray(0, Math.floor(damaged.length / 8192) * 4096 || 4096) : damaged;
  writeFileSync(home.database, cut);
  rmSync(`${home.database}-journal`, { force: true });
  const asideBefore = readdirSync(home.configDir).filter((f) => f.startsWith('storvane.corrupt-'));
  const w = await openWindow(driver.base, home.launcher);
  const problems = [];
  try {
    await until('the sign-in screen', () => w.text(SIGN_IN_TEXT), 120_000);
    const aside = readdirSync(home.configDir).filter(
      (f) => f.startsWith('storvane.corrupt-') && !asideBefore.includes(f) && !f.endsWith('-journal'),
    );
    if (aside.length !== 1) problems.push(`expected one file set aside, found ${JSON.stringify(aside)}`);
    else if (!readFileSync(join(home.configDir, aside[0])).equals(cut))
      problems.push('the file set aside is not the damaged file');
    await signIn(w, PINS.cashier).catch((e) => problems.push(`sign-in after the damaged file: ${e.message}`));
    const fresh = await until(
      'a sound storvane.sqlite again',
      async () =>
        existsSync(home.database) && sqlite(home.database, 'PRAGMA quick_check', { readonly: true }) === 'ok'
          ? true
          : null,
      30_000,
    ).catch(() => false);
    if (!fresh) problems.push('no sound storvane.sqlite written after the damaged one was set aside');
  } finally {
    await w.close();
    await waitEnded(home.pidFile).catch(() => null);
  }
  log(
    `damaged file (${how}):`,
    problems.length ? `PROBLEMS: ${problems.join('; ')}` : 'set aside, the next store opened, a sound file written',
  );
  return problems;
}

async function main() {
  requireTools(['Xvfb', 'WebKitWebDriver', 'sqlite3']);
  if (!existsSync(exe)) throw new Error(`${exe} is missing; build it first`);
  const scratch = mkdtempSync(join(tmpdir(), 'sv-killtest-'));
  const driver = await startDriver(scratch);
  const totals = { shown: 0, lost: 0, damaged: 0, harness: [] };
  let damagedProblems = [];
  try {
    const home = makeHome(scratch, 'shop', exe);
    await prepareDatabase(driver, home);
    billsBefore = Number(sqlite(home.database, 'SELECT COALESCE(MAX(id), 0) FROM bills', { readonly: true }));
    log(
      `database ready (${dbChoice}, ${statSync(home.database).size} bytes); ${trials} trial(s), seed ${seed}, kill within ${maxKillMs} ms`,
    );
    for (let n = 1; n <= trials; n++) await trial(driver, home, n, totals);
    for (const how of ['overwritten', 'torn'])
      damagedProblems = damagedProblems.concat(await damagedFile(driver, home, how));
  } catch (err) {
    totals.harness.push(`${err.message}\n${driver.log().slice(-2000)}`);
  } finally {
    await driver.close();
    removeScratch(scratch);
  }
  console.log('');
  console.log('| kill test | count |');
  console.log('|---|---|');
  console.log(`| trials (SIGKILL at a seeded random moment) | ${trials} |`);
  console.log(`| sales shown to the cashier as made | ${totals.shown} |`);
  console.log(`| shown sales lost or incomplete in storvane.sqlite | ${totals.lost} |`);
  console.log(`| damaged files (integrity_check) | ${totals.damaged} |`);
  console.log(`| damaged-file starts that failed | ${damagedProblems.length} |`);
  console.log(`| trials where the till could not be driven before the kill | ${totals.harness.length} |`);
  for (const h of totals.harness) console.log(`  ${h}`);
  const failed =
    totals.lost > 0 ||
    totals.damaged > 0 ||
    damagedProblems.length > 0 ||
    totals.harness.length > 0 ||
    totals.shown === 0;
  process.exit(failed ? 1 : 0);
}

await main();
