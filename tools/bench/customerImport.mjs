// Customer benchmark: the built interface in headless Chromium on S3 (10,000 customers, 165,000
// bills), as the owner uses the customer screens. Four figures:
//   list:   the route set to /customers, to the first customer rows painted (every customer read,
//           the figures summed, the rows in view drawn);
//   vip:    the route set to /customers/vip, to the ranked rows painted;
//   loyalty: the route set to /loyalty, to the figure cards shown (its first period, today);
//   import: "Start Import" pressed on a 10,000-row file (quoted addresses, opening points), to
//           the "Records Imported" tile shown (parsing, every batch saved, segments worked out).
//   node tools/bench/customerImport.mjs [--runs N] [--web DIR] [--image FILE]
// --web: the built interface (default build/web-bench: vite build --outDir ../build/web-bench);
// --image: the S3 image, only read (default build/bench/s3.sqlite, else the main checkout's).
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openAppOnImage, PINS } from './appOnImage.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(option('--runs', '3'));
const webDir = resolve(root, option('--web', 'build/web-bench'));
const image = [option('--image', ''), join(root, 'build/bench/s3.sqlite'), '/work/main/build/bench/s3.sqlite'].find(
  (p) => p && existsSync(p),
);
if (!existsSync(join(webDir, 'index.html')) || !image) {
  console.error(`Needs the built interface in ${webDir} and the S3 image`);
  process.exit(1);
}
const ROWS = 10_000;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** A file of `ROWS` customers whose phones start with `lead` (S3's start with 9). */
function customerFile(lead) {
  const lines = ['name,phone,email,city,address,tier,points,segment'];
  const tiers = ['Bronze', 'Silver', 'Gold', 'Platinum'];
  for (let i = 0; i < ROWS; i += 1) {
    const phone = `${lead}${String(i).padStart(9, '0')}`;
    lines.push(
      `Customer ${lead}-${i},${phone},c${i}@example.in,Pune,"${i}, Station Road, ""Block B""",${tiers[i % 4]},${i % 500},New`,
    );
  }
  return `${lines.join('\n')}\n`;
}

const work = mkdtempSync(join(tmpdir(), 'storvane-customers-'));
const loadBefore = loadavg();
const app = await openAppOnImage({ root, webDir, image });
const { page } = app;
const opens = [];
const vipOpens = [];
const loyaltyOpens = [];
const imports = [];
const shots = join(root, 'build/e2e');
mkdirSync(shots, { recursive: true });

/** Milliseconds from setting the address to `ready` matching, measured in the page. */
const timeRoute = (hash, ready) =>
  page.evaluate(
    ([to, selector]) =>
      new Promise((resolve) => {
        const t0 = performance.now();
        location.hash = to;
        const check = () => {
          if (!document.querySelector(selector)) return false;
          observer.disconnect();
          requestAnimationFrame(() => resolve(performance.now() - t0));
          return true;
        };
        const observer = new MutationObserver(check);
        observer.observe(document.body, { childList: true, subtree: true, characterData: true });
        check();
      }),
    [hash, ready],
  );
const LOYALTY_READY = '.loyalty-screen:not(.loyalty-syncing) [data-figure="Retention Index"]';
let listed = 0;
try {
  await app.signIn(PINS.owner);
  await page.evaluate(() => globalThis.__storvaneBeforeClose?.());
  for (let i = 0; i < runs + 1; i += 1) {
    await page.evaluate(() => (location.hash = '#/billing'));
    await page.waitForFunction(() => document.querySelector('tr[data-customer]') === null);
    const ms = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const t0 = performance.now();
          location.hash = '#/customers';
          const check = () => {
            if (!document.querySelector('.customers-table tr[data-customer]')) return false;
            observer.disconnect();
            requestAnimationFrame(() => {
              const channel = new MessageChannel();
              channel.port1.onmessage = () => resolve(performance.now() - t0);
              channel.port2.postMessage(0);
            });
            return true;
          };
          const observer = new MutationObserver(check);
          observer.observe(document.body, { childList: true, subtree: true });
          check();
        }),
    );
    if (i > 0) opens.push(ms); // the first opening also warms the engine's caches
  }
  listed = Number(await page.locator('[data-figure="Total Customers"] strong').textContent());
  if (listed < 10_000) throw new Error(`the list holds ${listed} customers, not all of S3's`);

  for (let i = 0; i < runs + 1; i += 1) {
    await page.evaluate(() => (location.hash = '#/billing'));
    await page.locator('.vip-table').waitFor({ state: 'detached' });
    const ms = await timeRoute('#/customers/vip', '.vip-table tr[data-customer]');
    if (i > 0) vipOpens.push(ms);
  }
  await page.screenshot({ path: join(shots, 'customers-vip-s3.png') });

  for (let i = 0; i < runs + 1; i += 1) {
    await page.evaluate(() => (location.hash = '#/billing'));
    await page.locator('.loyalty-screen').waitFor({ state: 'detached' });
    const ms = await timeRoute('#/loyalty', LOYALTY_READY);
    if (i > 0) loyaltyOpens.push(ms);
  }
  // Pictured on the last month of S3's trade (it ends on 30 Nov 2026).
  await page.getByRole('button', { name: 'Filter: Today' }).click();
  await page.getByRole('menuitemradio', { name: 'Monthly Audit' }).click();
  await page.getByRole('button', { name: 'Monthly Audit' }).waitFor();
  await page.locator(LOYALTY_READY).waitFor();
  await page.screenshot({ path: join(shots, 'loyalty-s3.png'), fullPage: true });
  await page.evaluate(() => (location.hash = '#/customers'));
  await page.locator('.customers-table tr[data-customer]').first().waitFor();

  for (let i = 0; i < runs; i += 1) {
    const file = join(work, `customers-${i}.csv`);
    writeFileSync(file, customerFile(6 + i));
    await page.getByRole('button', { name: 'Bulk Import' }).click();
    await page.locator('.import-dialog input[type=file]').setInputFiles(file);
    await page.getByText('DATA PREVIEW (TOP 5 ROWS)').waitFor();
    const t0 = Date.now();
    await page.getByRole('button', { name: 'Start Import' }).click();
    await page.locator('[data-figure="Records Imported"]').waitFor({ timeout: 600_000 });
    imports.push(Date.now() - t0);
    const saved = Number(await page.locator('[data-figure="Records Imported"] strong').textContent());
    if (saved !== ROWS) throw new Error(`import ${i + 1} saved ${saved} of ${ROWS} rows`);
    await page.getByRole('button', { name: 'Close', exact: true }).last().click();
  }
} finally {
  await app.close();
  rmSync(work, { recursive: true, force: true });
}
const loadAfter = loadavg();
console.log(
  `\nCustomers on S3 (${listed} listed; ${runs} openings, ${runs} imports of ${ROWS} rows; load ${loadBefore[0].toFixed(1)} → ${loadAfter[0].toFixed(1)})`,
);
console.log('| figure | median | fastest | slowest |\n|---|---|---|---|');
const row = (name, xs) =>
  console.log(
    `| ${name} | ${median(xs).toFixed(0)} ms | ${Math.min(...xs).toFixed(0)} ms | ${Math.max(...xs).toFixed(0)} ms |`,
  );
row('customer list open (route to rows painted)', opens);
row('VIP console open (route to ranked rows painted)', vipOpens);
row('loyalty screen open (route to figures shown)', loyaltyOpens);
row(`import of ${ROWS} rows (Start Import to result shown)`, imports);
