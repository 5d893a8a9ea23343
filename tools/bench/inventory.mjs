// Inventory benchmark: the built interface in headless Chromium on C300 (300,000 products), the
// Items tab as the owner uses it. Two figures:
//   open:   the route set to /inventory, to the first product rows painted (every product read,
//           the lower-cased copy for the search made, the rows in view drawn);
//   filter: one key typed into "Search inventory...", to the next painted frame with the rows
//           of the new text.
//   node tools/bench/inventory.mjs [--runs N] [--web DIR] [--native DIR]
// --web: the built interface (default build/web-bench: vite build --outDir ../build/web-bench);
// --native: the native build folder holding the C300 generator (default build/native).
import { loadavg } from 'node:os';

import { fileURLToPath } from 'node:url';
import { openAppOnImage, PINS, screenBenchSetup } from './appOnImage.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(option('--runs', '5'));
const { webDir, c300 } = screenBenchSetup(root, option);
// Typed a key at a time, as an owner looks a product up by name, brand or barcode.
const SEARCH_TEXTS = ['amul', 'tata tea', 'atta 5kg', '89000125'];

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// In the page: the rows shown as one text, and a wait for the frame after a change of them.
function probe() {
  globalThis.__inv = {
    rows: () =>
      [...document.querySelectorAll('tr.inventory-row')].map((r) => r.getAttribute('data-product')).join('\n') +
      (document.querySelector('.inventory-list .table-empty')?.textContent ?? ''),
    // Resolves with the time from `t0` to the frame painted after the rows differ from `before`.
    changed: (t0, before, timeoutMs) =>
      new Promise((resolve) => {
        const check = () => {
          const now = globalThis.__inv.rows();
          if (now === before || now === '') return false;
          observer.disconnect();
          requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve({ ms: performance.now() - t0, rows: now.split('\n').length });
            channel.port2.postMessage(0);
          });
          return true;
        };
        const observer = new MutationObserver(check);
        observer.observe(document.body, { childList: true, subtree: true, attributes: true });
        if (!check()) setTimeout(() => (observer.disconnect(), resolve({ timeout: true })), timeoutMs);
      }),
  };
}

const loadBefore = loadavg();
const app = await openAppOnImage({ root, webDir, image: c300, initScript: probe });
const { page } = app;
const opens = [];
const keys = [];
let timeouts = 0;
try {
  await app.signIn(PINS.owner);
  await page.evaluate(() => globalThis.__storvaneBeforeClose?.());
  for (let i = 0; i < runs + 1; i += 1) {
    await page.evaluate(() => (location.hash = '#/billing'));
    await page.waitForFunction(() => document.querySelector('tr.inventory-row') === null);
    const r = await page.evaluate(() => {
      const t0 = performance.now();
      location.hash = '#/inventory';
      return globalThis.__inv.changed(t0, '', 60_000);
    });
    if (r.timeout) throw new Error('the Items tab showed no rows within 60 s');
    if (i > 0) opens.push(r.ms); // the first opening also warms the engine's caches
  }
  // The list's height stands for the rows it holds: every product, not only those drawn.
  const listed = await page.evaluate(() =>
    Math.round(document.querySelector('.inventory-list table').offsetHeight / 64),
  );
  if (listed < 290_000) throw new Error(`the Items tab lists about ${listed} products, not the whole catalogue`);
  const search = page.getByPlaceholder('Search inventory...');
  for (const text of SEARCH_TEXTS) {
    await search.fill('');
    await page.waitForTimeout(300);
    await search.focus();
    for (const ch of text) {
      const before = await page.evaluate(() => globalThis.__inv.rows());
      const waiting = page.evaluate(
        ([b]) => {
          const t = { start: 0 };
          addEventListener('keydown', () => (t.start = performance.now()), { capture: true, once: true });
          return new Promise((resolve) => setTimeout(resolve, 0)).then(() =>
            globalThis.__inv.changed(0, b, 3000).then((r) => (r.timeout ? r : { ...r, ms: r.ms - t.start })),
          );
        },
        [before],
      );
      await page.waitForTimeout(20);
      await page.keyboard.type(ch);
      const r = await waiting;
      if (r.timeout) timeouts += 1;
      else keys.push(r.ms);
    }
  }
} finally {
  await app.close();
}
const loadAfter = loadavg();
console.log(
  `\nInventory on C300 (${runs} openings, ${keys.length} keys; load ${loadBefore[0].toFixed(1)} → ${loadAfter[0].toFixed(1)})`,
);
console.log('| figure | median | fastest | slowest |\n|---|---|---|---|');
const row = (name, xs) =>
  console.log(
    `| ${name} | ${median(xs).toFixed(0)} ms | ${Math.min(...xs).toFixed(0)} ms | ${Math.max(...xs).toFixed(0)} ms |`,
  );
row('Items tab open (route to rows painted)', opens);
row('filter, key to rows painted', keys);
if (timeouts) console.log(`${timeouts} keys left the rows in view as they were (not timed)`);
