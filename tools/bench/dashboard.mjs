// Dashboard benchmark on S3 (20,000 products, 165,000 bills), with the page's clock set to the
// evening of the image's busiest day, so "today" holds about 300 bills. Two halves:
//   reads: the six reads of one refresh through the WebAssembly core in headless Chromium, each
//          alone and all six together (what one refresh costs);
//   paint: the built interface signed in as the owner: from the SIGN IN press to the dashboard
//          drawn, and to its figures painted after the first refresh (needs --web).
//   node tools/bench/dashboard.mjs [--runs N] [--image S3] [--wasm DIR] [--web DIR] [--logins N]
// --image: the S3 image, only read (default build/bench/s3.sqlite); --wasm: the folder holding
// storvane-core.js and .wasm (default build/wasm/core); --web: the built interface with its core
// (default build/web-bench, made by `vite build --outDir ../build/web-bench`); skipped when absent.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, symlinkSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openAppOnImage, PINS } from './appOnImage.mjs';
import { openBenchPage } from './wasmPage.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(option('--runs', '21'));
const logins = Number(option('--logins', '7'));
const image = resolve(root, option('--image', 'build/bench/s3.sqlite'));
const wasmDir = resolve(root, option('--wasm', 'build/wasm/core'));
const webDir = resolve(root, option('--web', 'build/web-bench'));
if (!existsSync(image)) {
  console.error(`No S3 image at ${image} (see tools/bench/reports.mjs, which generates it)`);
  process.exit(1);
}

// The reads of one refresh, as the dashboard issues them.
const READS = [
  ['getTodayStats', []],
  ['getTopProducts', []],
  ['getLast7DaysSales', []],
  ['getSalesmanPerformance', []],
  ['getLowStockProducts', [8]],
  ['getExpensesToday', []],
];
// What the read cost before it took the card's eight: every product that runs low.
const WHOLE_LOW_STOCK = ['getLowStockProducts', []];

const day = execFileSync(
  'sqlite3',
  [
    '-readonly',
    image,
    "SELECT date(created_at, 'localtime') AS d FROM bills GROUP BY d ORDER BY COUNT(*) DESC, d DESC LIMIT 1",
  ],
  { encoding: 'utf8' },
).trim();
// 20:00 local time of that day: the shop's figures for the day are nearly complete.
const evening = new Date(`${day}T20:00:00`);

// The core reads the time through Date.now: shifted to `at`, it still flows, and
// performance.now (what is timed) is left alone.
function shiftClock(at) {
  const realNow = Date.now.bind(Date);
  const offset = at - realNow();
  Date.now = () => realNow() + offset;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (n) => (n === undefined ? '—' : `${n < 1 ? n.toFixed(2) : n.toFixed(1)} ms`);
const loadBefore = loadavg();

// The page serves files under build/; the image is linked there, never copied or written.
const benchDir = join(root, 'build', 'bench', 'dashboard');
mkdirSync(benchDir, { recursive: true });
const served = join(benchDir, 's3.sqlite');
rmSync(served, { force: true });
symlinkSync(image, served);

const reads = await (async () => {
  const { page, url, close } = await openBenchPage({ root, benchDir, wasmDir });
  try {
    await page.evaluate(shiftClock, evening.getTime());
    return await page.evaluate(
      async ({ imageUrl, reads, wholeLowStock, runs }) => {
        const { call, timeCalls } = globalThis.svBench;
        await globalThis.svBench.create(true);
        await globalThis.svBench.open(imageUrl);
        const sizes = reads.map(([op, args]) => {
          const r = call(op, args);
          return Array.isArray(r) ? r.length : Array.isArray(r?.items) ? r.items.length : 1;
        });
        const each = reads.map(([op, args]) => timeCalls(() => call(op, args), runs));
        const whole = timeCalls(() => call(...wholeLowStock), runs);
        const wholeRows = call(...wholeLowStock).length;
        const all = timeCalls(() => {
          for (const [op, args] of reads) call(op, args);
        }, runs);
        const stats = call('getTodayStats', []);
        return { sizes, each, all, whole, wholeRows, bills: stats.total_bills };
      },
      { imageUrl: url(served), reads: READS, wholeLowStock: WHOLE_LOW_STOCK, runs },
    );
  } finally {
    await close();
    rmSync(served, { force: true });
  }
})();

console.log(`\nDashboard on S3, "today" = ${day} (${reads.bills} bills); median (fastest) of ${runs}`);
console.log('| read | WebAssembly (Chromium) | rows |\n|---|---|---|');
READS.forEach(([op, args], i) =>
  console.log(`| ${op}(${args.join(', ')}) | ${ms(reads.each[i].ms)} (${ms(reads.each[i].min)}) | ${reads.sizes[i]} |`),
);
console.log(
  `| getLowStockProducts without a limit | ${ms(reads.whole.ms)} (${ms(reads.whole.min)}) | ${reads.wholeRows} |`,
);
console.log(`| **one refresh (all six)** | **${ms(reads.all.ms)}** (${ms(reads.all.min)}) | |`);

// In the page: the time from the SIGN IN press to the dashboard drawn and to its figures painted.
function probe() {
  const painted = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(0);
      }),
    );
  globalThis.__dash = { t0: 0, shell: 0, figures: 0 };
  addEventListener(
    'click',
    (e) => {
      if (!(e.target instanceof Element) || !e.target.closest('button')?.textContent?.includes('SIGN IN')) return;
      const d = globalThis.__dash;
      d.t0 = performance.now();
      d.shell = d.figures = 0;
      const observer = new MutationObserver(() => {
        const screen = document.querySelector('.dashboard-screen');
        if (screen && !d.shellAsked) {
          d.shellAsked = true;
          void painted().then((t) => (d.shell = t - d.t0));
        }
        if (screen?.hasAttribute('data-refreshed')) {
          observer.disconnect();
          void painted().then((t) => (d.figures = t - d.t0));
        }
      });
      d.shellAsked = false;
      observer.observe(document.body, { childList: true, subtree: true, attributes: true });
    },
    { capture: true },
  );
}

let paint = null;
if (existsSync(join(webDir, 'index.html')) && existsSync(join(webDir, 'storvane-core.wasm'))) {
  const app = await openAppOnImage({
    root,
    webDir,
    image,
    initScript: `(${probe.toString()})(); (${shiftClock.toString()})(${evening.getTime()});`,
  });
  const { page } = app;
  const shell = [];
  const figures = [];
  let revenue = '';
  try {
    page.on('dialog', (d) => void d.accept());
    for (let i = 0; i < logins + 1; i += 1) {
      await app.signIn(PINS.owner);
      await page.waitForFunction(() => globalThis.__dash.figures > 0 && globalThis.__dash.shell > 0);
      const d = await page.evaluate(() => ({ ...globalThis.__dash }));
      revenue = await page.locator('.stat-card[aria-label="Total Revenue (Today)"] .stat-card-line').textContent();
      // The first sign-in also warms the engine's caches and compiles the screen's code.
      if (i > 0) {
        shell.push(d.shell);
        figures.push(d.figures);
      }
      await page.locator('button[title="Log Out"]').click();
      await page.getByText('Secure Authentication Portal').waitFor();
    }
  } finally {
    await app.close();
  }
  paint = { shell, figures, revenue };
} else {
  console.log(`\nNo built interface in ${webDir}: the paint half is skipped.`);
}

if (paint) {
  console.log(`\nSign-in to dashboard on S3 (${logins} sign-ins after one warm-up; ${paint.revenue})`);
  console.log('| figure | median | fastest | slowest |\n|---|---|---|---|');
  const row = (name, xs) =>
    console.log(`| ${name} | ${ms(median(xs))} | ${ms(Math.min(...xs))} | ${ms(Math.max(...xs))} |`);
  row('SIGN IN pressed → dashboard drawn', paint.shell);
  row('SIGN IN pressed → first figures painted', paint.figures);
}
const loadAfter = loadavg();
console.log(`\nload average ${loadBefore[0].toFixed(1)} → ${loadAfter[0].toFixed(1)}`);
