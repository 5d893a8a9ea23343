// Catalogue, coupon and segmentation benchmark: the WebAssembly core in headless Chromium beside
// the native core, on S3 (20,000 products, 10,000 customers, 165,000 bills) and C300 (300,000
// products). Both run the same workload through the operation registry; medians per call.
//   node tools/bench/catalogue.mjs [--runs N] [--native DIR] [--wasm DIR]
// --native: the native build folder (default build/native); --wasm: the folder holding
// storvane-core.js and .wasm (default build/wasm/core). Images are generated on first use.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchImage, openBenchPage } from './wasmPage.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(option('--runs', '15'));
const nativeDir = resolve(root, option('--native', 'build/native'));
const wasmDir = resolve(root, option('--wasm', 'build/wasm/core'));
const benchDir = join(nativeDir, 'bench');
mkdirSync(benchDir, { recursive: true });

const image = (name, tool, shared) => benchImage({ nativeDir, benchDir, name, tool, shared });
const s3 = image('s3.sqlite', 'storvane-gen-s3', join(root, 'build', 'bench', 's3.sqlite'));
const c300 = image('c300.sqlite', 'storvane-gen-c300');

// Texts as typed at the till: growing prefixes, words, a whole barcode, an in-store code, a
// product number, and texts found nowhere (the full-scan worst case).
const workload = {
  runs,
  datasets: [
    {
      name: 'S3',
      image: s3,
      searches: [
        'r',
        'ri',
        'ric',
        'rice',
        'Groc',
        'Item 1234',
        'item 19999',
        'Brand 12',
        '8900000012345',
        '8900000',
        'zzqx',
        'Electronics Item 7',
      ],
      coupons: 2000,
      validations: [
        ['  bench1000 ', 5000, null],
        ['BENCH0005', 100, null],
        ['bench0004', 3000, 17],
        ['NOSUCH', 100, null],
      ],
      rfm: true,
    },
    {
      name: 'C300',
      image: c300,
      searches: [
        'a',
        'am',
        'amu',
        'amul',
        'Atta',
        'Tata Tea',
        '#150000',
        'Toot-2999',
        '8900003100007',
        '20000011',
        '2000001',
        'zzqx',
        'q',
      ],
    },
  ],
};
const workloadFile = join(benchDir, 'catalogue-workload.json');
writeFileSync(workloadFile, JSON.stringify(workload));
const native = JSON.parse(
  execFileSync(join(nativeDir, 'tools', 'storvane-bench-catalogue'), [workloadFile], { maxBuffer: 1 << 26 }).toString(),
);

// One server over the repository's build folder: the module and the images are both under it.
const { page, url, close } = await openBenchPage({ root, benchDir, wasmDir });
let wasm;
try {
  const pageWorkload = {
    ...workload,
    datasets: workload.datasets.map((d) => ({ ...d, image: url(d.image) })),
  };
  wasm = await page.evaluate(async (w) => {
    const { call } = globalThis.svBench;
    const timeCalls = (f, n = w.runs) => globalThis.svBench.timeCalls(f, n);
    await globalThis.svBench.create(false);
    const out = {};
    for (const set of w.datasets) {
      await globalThis.svBench.open(set.image);
      const figures = {};
      const t0 = performance.now();
      call('searchProducts', ['first']);
      figures.firstSearchMs = performance.now() - t0;
      figures.searchProducts = {};
      // Untimed passes first: the engine keeps compiling hot WebAssembly code further for a
      // while after the page starts, and a till runs for hours.
      for (let pass = 0; pass < 3; pass += 1) for (const q of set.searches ?? []) call('searchProducts', [q]);
      for (const q of set.searches ?? []) {
        let rows = 0;
        const t = timeCalls(() => {
          rows = call('searchProducts', [q]).length;
        });
        figures.searchProducts[q] = { ...t, rows };
      }
      for (let i = 1; i <= (set.coupons ?? 0); i += 1) {
        const code = `BENCH${String(i).padStart(4, '0')}`;
        call('addCoupon', [
          {
            code,
            type: i % 2 ? 'PERCENT' : 'FLAT',
            value: 10,
            min_bill_amount: i % 5 ? 0 : 500,
            max_discount: 200,
            usage_limit: 3,
            expires_at: '2099-12-31 23:59:59',
          },
        ]);
      }
      figures.validateCoupon = {};
      for (const v of set.validations ?? []) {
        let message = '';
        const t = timeCalls(() => {
          message = call('validateCoupon', v).message;
        });
        figures.validateCoupon[JSON.stringify(v)] = { ...t, message };
      }
      if (set.rfm) figures.runRfmTagging = timeCalls(() => call('runRfmTagging', []), Math.min(w.runs, 7));
      out[set.name] = figures;
    }
    return out;
  }, pageWorkload);
} finally {
  await close();
}

// Both cores ran the same calls on the same images: their answers must agree.
const disagreements = [];
for (const set of workload.datasets) {
  for (const q of set.searches ?? []) {
    const a = wasm[set.name].searchProducts[q].rows;
    const b = native[set.name].searchProducts[q].rows;
    if (a !== b) disagreements.push(`${set.name} searchProducts ${JSON.stringify(q)}: ${a} rows vs ${b}`);
  }
  for (const key of Object.keys(wasm[set.name].validateCoupon ?? {})) {
    const a = wasm[set.name].validateCoupon[key].message;
    const b = native[set.name].validateCoupon[key].message;
    if (a !== b) disagreements.push(`${set.name} validateCoupon ${key}: "${a}" vs "${b}"`);
  }
}

const ms = (n) => (n === undefined ? '—' : `${n < 1 ? n.toFixed(3) : n.toFixed(1)} ms`);
const cell = (f) => (f === undefined ? '—' : `${ms(f.ms)} (min ${ms(f.min)})`);
const ratio = (a, b) => (a && b ? `${(a / b).toFixed(2)}×` : '—');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const goals = { S3: { search: 5, validate: 2, rfm: 500 }, C300: { search: 25 } };
console.log(`\nCatalogue, coupons and segmentation: median (and fastest) of ${runs} runs per call`);
console.log('| data set | call | WebAssembly (Chromium) | native | ratio | goal |\n|---|---|---|---|---|---|');
for (const set of workload.datasets) {
  const w = wasm[set.name];
  const n = native[set.name];
  const goal = goals[set.name];
  console.log(
    `| ${set.name} | first searchProducts after opening (builds the in-memory copy) | ${ms(w.firstSearchMs)} | ${ms(n.firstSearchMs)} | ${ratio(w.firstSearchMs, n.firstSearchMs)} | once |`,
  );
  for (const q of set.searches ?? []) {
    const a = w.searchProducts[q];
    const b = n.searchProducts[q];
    console.log(
      `| ${set.name} | searchProducts ${JSON.stringify(q)} (${a.rows} rows) | ${cell(a)} | ${cell(b)} | ${ratio(a.ms, b.ms)} | ≤ ${goal.search} ms |`,
    );
  }
  const ws = Object.values(w.searchProducts).map((f) => f.ms);
  const ns = Object.values(n.searchProducts).map((f) => f.ms);
  if (ws.length) {
    console.log(
      `| ${set.name} | searchProducts, median over the texts | ${ms(median(ws))} | ${ms(median(ns))} | ${ratio(median(ws), median(ns))} | ≤ ${goal.search} ms |`,
    );
    console.log(
      `| ${set.name} | searchProducts, slowest text | ${ms(Math.max(...ws))} | ${ms(Math.max(...ns))} | ${ratio(Math.max(...ws), Math.max(...ns))} | ≤ ${goal.search} ms |`,
    );
  }
  for (const key of Object.keys(w.validateCoupon ?? {})) {
    const a = w.validateCoupon[key];
    const b = n.validateCoupon[key];
    console.log(
      `| ${set.name} | validateCoupon ${key} → "${a.message}" | ${cell(a)} | ${cell(b)} | ${ratio(a.ms, b.ms)} | ≤ ${goal.validate} ms |`,
    );
  }
  if (w.runRfmTagging) {
    console.log(
      `| ${set.name} | runRfmTagging (10,000 customers, 165,000 bills) | ${cell(w.runRfmTagging)} | ${cell(n.runRfmTagging)} | ${ratio(w.runRfmTagging.ms, n.runRfmTagging.ms)} | ≤ ${goal.rfm} ms |`,
    );
  }
}
console.log(
  disagreements.length === 0
    ? '\nWebAssembly and native answers agree on every call.'
    : `\nDISAGREEMENTS:\n${disagreements.join('\n')}`,
);
if (disagreements.length) process.exitCode = 1;
