// Reports screen benchmark on S3 (20,000 products, 10,000 customers, 165,000 bills): the reads of
// one load of the screen through the WebAssembly core in headless Chromium, each alone and all
// together (what one load, and each 30-second reload, costs), for a 30-day and a 365-day period
// ending on the image's last day; plus the GSTR-1 export's read of the period's bills.
//   node tools/bench/reportsScreen.mjs [--runs N] [--image S3] [--wasm DIR] [--to YYYY-MM-DD]
// --image: the S3 image, only read (default build/bench/s3.sqlite); --wasm: the folder holding
// storvane-core.js and .wasm (default build/wasm/core); --to: the period's last day (default the
// image's last day of trade).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, symlinkSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openBenchPage } from './wasmPage.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(option('--runs', '11'));
const image = resolve(root, option('--image', 'build/bench/s3.sqlite'));
const wasmDir = resolve(root, option('--wasm', 'build/wasm/core'));
if (!existsSync(image)) {
  console.error(`No S3 image at ${image} (see tools/bench/reports.mjs, which generates it)`);
  process.exit(1);
}
const to =
  option('--to', null) ??
  execFileSync('sqlite3', ['-readonly', image, "SELECT MAX(date(created_at, 'localtime')) FROM bills"], {
    encoding: 'utf8',
  }).trim();

const daysBefore = (date, days) => {
  const [y, m, d] = date.split('-').map(Number);
  return new Date(Date.UTC(y, m - 1, d - days)).toISOString().slice(0, 10);
};

// The reads of one load, with the screen's arguments: the day figures are the last day's.
const readsOf = (from) => [
  ['getTodayStats', [to]],
  ['getSalesmanPerformance', [to]],
  ['getTopProducts', [to]],
  ['getHourlySales', [to]],
  ['getCOGSForDate', [to]],
  ['getCOGSForPeriod', [from, to]],
  ['getDailySalesForPeriod', [from, to]],
  ['getGSTSummaryForPeriod', [from, to]],
  ['getProductProfitability', [from, to]],
  ['getRFMTagCounts', []],
  ['getBillTopRedeemers', []],
  ['getExpensesByCategory', [from, to]],
  ['getPnL', [from, to]],
  ['getLoyaltyConfig', []],
];
const PERIODS = [
  ['30 days', daysBefore(to, 30)],
  ['365 days', daysBefore(to, 364)],
];
const GOALS = { '30 days': 150, '365 days': 600 };

const ms = (n) => (n === undefined ? '—' : `${n < 1 ? n.toFixed(2) : n.toFixed(1)} ms`);
const loadBefore = loadavg();

// The page serves files under build/; the image is linked there, never copied or written.
const benchDir = join(root, 'build', 'bench', 'reports-screen');
mkdirSync(benchDir, { recursive: true });
const served = join(benchDir, 's3.sqlite');
rmSync(served, { force: true });
symlinkSync(image, served);

const results = await (async () => {
  const { page, url, close } = await openBenchPage({ root, benchDir, wasmDir });
  try {
    return await page.evaluate(
      async ({ imageUrl, periods, runs }) => {
        const { call, timeCalls } = globalThis.svBench;
        await globalThis.svBench.create(true);
        await globalThis.svBench.open(imageUrl);
        const size = (r) => (Array.isArray(r) ? r.length : Array.isArray(r?.rows) ? r.rows.length : 1);
        // A write before each timed call, as a sale between two reloads would: the core keeps a
        // period's walk only until the next change, and no timing may reuse an earlier one.
        let writes = 0;
        const write = () => call('setSetting', ['bench_marker', String((writes += 1))]);
        return periods.map(({ reads, gstr1 }) => ({
          sizes: reads.map(([op, args]) => size(call(op, args))),
          each: reads.map(([op, args]) => timeCalls(() => call(op, args), runs, write)),
          all: timeCalls(
            () => {
              for (const [op, args] of reads) call(op, args);
            },
            runs,
            write,
          ),
          gstr1: { ...timeCalls(() => call(...gstr1), runs), rows: size(call(...gstr1)) },
        }));
      },
      {
        imageUrl: url(served),
        runs,
        periods: PERIODS.map(([, from]) => ({ reads: readsOf(from), gstr1: ['getGstr1Bills', [from, to]] })),
      },
    );
  } finally {
    await close();
    rmSync(served, { force: true });
  }
})();

PERIODS.forEach(([name, from], p) => {
  const r = results[p];
  console.log(`\nReports screen on S3, ${name} (${from} to ${to}); median (fastest) of ${runs}`);
  console.log('| read | WebAssembly (Chromium) | rows |\n|---|---|---|');
  readsOf(from).forEach(([op], i) =>
    console.log(`| ${op} | ${ms(r.each[i].ms)} (${ms(r.each[i].min)}) | ${r.sizes[i]} |`),
  );
  console.log(
    `| **one load (all ${readsOf(from).length})** | **${ms(r.all.ms)}** (${ms(r.all.min)}) | goal ${GOALS[name]} ms |`,
  );
  console.log(`| GSTR-1 export: getGstr1Bills | ${ms(r.gstr1.ms)} (${ms(r.gstr1.min)}) | ${r.gstr1.rows} |`);
});
const loadAfter = loadavg();
console.log(`\nload average ${loadBefore[0].toFixed(1)} → ${loadAfter[0].toFixed(1)}`);
