// The till audit and dead stock in the WebAssembly core in headless Chromium, on S3 (20,000
// products, 165,000 bills): the audit of the year of local days that ends on the image's last
// day of trade, and dead stock at each threshold; medians per figure. The same figures run
// natively beside the other reports in tools/bench/reports.mjs.
//   node tools/bench/audit.mjs [--runs N] [--wasm DIR] [--image FILE]
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openBenchPage } from './wasmPage.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(option('--runs', '11'));
const wasmDir = resolve(root, option('--wasm', 'build/wasm/core'));
const image = resolve(root, option('--image', 'build/bench/s3.sqlite'));
const benchDir = join(root, 'build', 'bench-audit');
mkdirSync(benchDir, { recursive: true });

const { page, url, close } = await openBenchPage({ root, benchDir, wasmDir });
let out;
try {
  out = await page.evaluate(
    async ({ imageUrl, runs }) => {
      const { call, timeCalls } = globalThis.svBench;
      await globalThis.svBench.create(true);
      await globalThis.svBench.open(imageUrl);
      const [last] = call('getDailySalesForPeriod', ['2000-01-01', '2999-12-31']).slice(-1);
      const end = last.date;
      const start = new Date(Date.parse(`${end}T00:00:00Z`) - 364 * 86_400_000).toISOString().slice(0, 10);
      const figures = [
        [`runAnomalyAudit (${start} to ${end})`, 'runAnomalyAudit', [start, end]],
        ['getDeadStock (30+ days)', 'getDeadStock', [30]],
        ['getDeadStock (60+ days)', 'getDeadStock', [60]],
        ['getDeadStock (90+ days)', 'getDeadStock', [90]],
      ];
      return figures.map(([name, op, args]) => {
        let r;
        const t = timeCalls(() => {
          r = call(op, args);
        }, runs);
        const size = Array.isArray(r) ? `${r.length} rows` : `${r.summary.total} flags (${r.summary.high} high)`;
        return { name, ...t, size };
      });
    },
    { imageUrl: url(image), runs },
  );
} finally {
  await close();
}
const ms = (n) => `${n < 1 ? n.toFixed(2) : n.toFixed(1)} ms`;
console.log(`\nAudit and dead stock on ${image}; median (fastest) of ${runs}, WebAssembly in Chromium`);
console.log('| figure | WebAssembly (Chromium) | result |\n|---|---|---|');
for (const f of out) console.log(`| ${f.name} | ${ms(f.ms)} (${ms(f.min)}) | ${f.size} |`);
