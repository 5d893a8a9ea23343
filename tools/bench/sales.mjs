// Sale and void benchmark: the WebAssembly core in headless Chromium beside the native core, on
// S3 (20,000 products, 10,000 customers, 165,000 bills). Both run the same workload through the
// operation registry: createBill of a 5-line cart with a customer, a coupon found by its code and
// 10 points redeemed, then voidBill of each of those bills; medians per call after --warm-up
// untimed calls on each side (default 300: the engine compiles WebAssembly in tiers, and a till
// in use runs the fully compiled code).
//   node tools/bench/sales.mjs [--runs N] [--warm-up N] [--native DIR] [--wasm DIR]
// --native: the native build folder (default build/native); --wasm: the folder holding
// storvane-core.js and .wasm (default build/wasm/core).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openBenchPage } from './wasmPage.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(option('--runs', '25'));
const warmUp = Number(option('--warm-up', '300'));
const nativeDir = resolve(root, option('--native', 'build/native'));
const wasmDir = resolve(root, option('--wasm', 'build/wasm/core'));
const benchDir = join(nativeDir, 'bench');
mkdirSync(benchDir, { recursive: true });

const shared = join(root, 'build', 'bench', 's3.sqlite');
const s3 = existsSync(shared) ? shared : join(benchDir, 's3.sqlite');
if (!existsSync(s3)) {
  console.log('Generating s3.sqlite (once)...');
  execFileSync(join(nativeDir, 'tools', 'storvane-gen-s3'), [s3], { stdio: 'inherit' });
}

const base = {
  runs,
  warmUp,
  image: s3,
  productIds: [101, 2345, 7777, 12000, 19999],
  customerId: 4242,
  couponCode: 'BENCHSALE',
};
const workloads = [{ name: 'S3', ...base, setup: [] }];

const native = {};
for (const w of workloads) {
  const file = join(benchDir, 'sales-workload.json');
  writeFileSync(file, JSON.stringify(w));
  native[w.name] = JSON.parse(execFileSync(join(nativeDir, 'tools', 'storvane-bench-sales'), [file]).toString());
}

const { page, url, close } = await openBenchPage({ root, benchDir, wasmDir });
const wasm = {};
try {
  for (const w of workloads) {
    wasm[w.name] = await page
      .evaluate(
        async (w) => {
          const { call } = globalThis.svBench;
          const timeCalls = (f, n = w.runs) => globalThis.svBench.timeCalls(f, n, undefined, w.warmUp);
          await globalThis.svBench.create(true);
          await globalThis.svBench.open(w.image);

          const products = call('getAllProducts', []);
          const lines = w.productIds.map((id, i) => {
            const pr = products.find((x) => x.id === id);
            if (!pr) throw new Error(`no product ${id}`);
            return {
              product_id: pr.id,
              product_name: pr.name,
              barcode: pr.barcode,
              barcode_format: pr.barcode_format,
              image_key: pr.image_key,
              quantity: i + 1,
              mrp: pr.mrp,
              selling_price: pr.selling_price,
              purchase_price: pr.purchase_price,
              discount: 1,
              gst_rate: pr.gst_rate,
              stock_quantity: pr.stock_quantity,
            };
          });
          const customer = call('getCustomerById', [w.customerId]);
          call('addCoupon', [
            { code: w.couponCode, type: 'FLAT', value: 20, usage_limit: 1000000, expires_at: '2099-12-31 23:59:59' },
          ]);
          const salesman = call('getActiveSalesmen', [])[0] ?? {};
          const args = [
            {
              lines,
              salesmanId: salesman.id ?? null,
              salesmanName: salesman.name ?? '',
              commissionPct: 2,
              paymentMode: 'CASH',
              cashReceived: 100000,
              customerId: customer.id,
              customerName: customer.name,
              couponCode: w.couponCode,
              couponDiscount: 20,
              pointsRedeemed: 10,
              actingUser: 'bench',
            },
          ];
          const ids = [];
          let last = '';
          const create = timeCalls(() => {
            const bill = call('createBill', args);
            ids.push(bill.id);
            last = bill.bill_number;
          });
          let next = 0;
          const voided = timeCalls(() => call('voidBill', [ids[next++]]));
          return { lines: lines.length, createBill: { ...create, last }, voidBill: voided };
        },
        { ...w, image: url(w.image) },
      )
      .catch((e) => ({ error: String(e.message ?? e) }));
  }
} finally {
  await close();
}

const ms = (n) => (n === undefined ? '—' : `${n < 1 ? n.toFixed(3) : n.toFixed(1)} ms`);
const cell = (f) => (f === undefined ? '—' : `${ms(f.ms)} (min ${ms(f.min)})`);
const ratio = (a, b) => (a && b ? `${(a / b).toFixed(2)}×` : '—');
console.log(`\nSales: median (and fastest) of ${runs} runs per call, after ${warmUp} untimed`);
console.log('| data set | call | WebAssembly (Chromium) | native | ratio |\n|---|---|---|---|---|');
const disagreements = [];
for (const w of workloads) {
  const a = wasm[w.name] ?? { error: 'native only' };
  const b = native[w.name];
  for (const op of ['createBill', 'voidBill']) {
    console.log(
      `| ${w.name} | ${op} (5 lines, customer, coupon) | ${a.error ? a.error : cell(a[op])} | ${cell(b[op])} | ${ratio(a[op]?.ms, b[op].ms)} |`,
    );
  }
  if (!a.error && a.createBill.last !== b.createBill.last) {
    disagreements.push(`${w.name}: last bill ${a.createBill.last} vs ${b.createBill.last}`);
  }
}
console.log(
  disagreements.length === 0
    ? '\nWebAssembly and native numbered the same bills.'
    : `\nDISAGREEMENTS:\n${disagreements.join('\n')}`,
);
if (disagreements.length) process.exitCode = 1;
