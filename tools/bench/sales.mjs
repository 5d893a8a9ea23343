// Sale and void benchmark: the WebAssembly core in headless Chromium beside the native core, on
// S3 (20,000 products, 10,000 customers, 165,000 bills). Both run the same workload through the
// operation registry: createBill of a 5-line cart with a customer, a coupon found by its code and
// 10 points redeemed, then voidBill of each of those bills; medians per call.
//   node tools/bench/sales.mjs [--runs N] [--rounds R] [--warm-up N] [--native DIR] [--wasm DIR]
// --native: the native build folder (default build/native); --wasm: the folder holding
// storvane-core.js and .wasm (default build/wasm/core).
// --warm-up (default 300): untimed sales of the same cart to another customer first, and as many
// voids. The engine compiles WebAssembly in tiers, the hot code last; a till in use runs that code.
// The timed customer's history stays as S3 has it.
// --rounds (default 5): each side runs afresh R times, one after the other; the figures are the
// medians over the rounds. This machine has spells of seconds in which either side runs slow.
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
const rounds = Number(option('--rounds', '5'));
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
  image: s3,
  productIds: [101, 2345, 7777, 12000, 19999],
  customerId: 4242,
  couponCode: 'BENCHSALE',
  warmUp,
  warmUpCustomerId: 4243,
};
const workloads = [{ name: 'S3', ...base, setup: [] }];

function nativeRound(w) {
  const file = join(benchDir, 'sales-workload.json');
  writeFileSync(file, JSON.stringify(w));
  return JSON.parse(execFileSync(join(nativeDir, 'tools', 'storvane-bench-sales'), [file]).toString());
}

// A fresh page, module and copy of the image each round.
async function wasmRound(w) {
  const { page, url, close } = await openBenchPage({ root, benchDir, wasmDir });
  try {
    return await page
      .evaluate(
        async (w) => {
          const { call } = globalThis.svBench;
          const timeCalls = (f, n = w.runs) => globalThis.svBench.timeCalls(f, n);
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
          const sale = (c) => [
            {
              lines,
              salesmanId: salesman.id ?? null,
              salesmanName: salesman.name ?? '',
              commissionPct: 2,
              paymentMode: 'CASH',
              cashReceived: 100000,
              customerId: c.id,
              customerName: c.name,
              couponCode: w.couponCode,
              couponDiscount: 20,
              pointsRedeemed: 10,
              actingUser: 'bench',
            },
          ];
          const args = sale(customer);
          const ids = [];
          if (w.warmUp > 0) {
            const other = sale(call('getCustomerById', [w.warmUpCustomerId]));
            for (let i = 0; i < w.warmUp; i += 1) ids.push(call('createBill', other).id);
          }
          let last = '';
          const create = timeCalls(() => {
            const bill = call('createBill', args);
            ids.push(bill.id);
            last = bill.bill_number;
          });
          let next = 0;
          for (let i = 0; i < w.warmUp; i += 1) call('voidBill', [ids[next++], { reason: 'Bench' }]);
          const voided = timeCalls(() => call('voidBill', [ids[next++], { reason: 'Bench' }]));
          return { lines: lines.length, createBill: { ...create, last }, voidBill: voided };
        },
        { ...w, image: url(w.image) },
      )
      .catch((e) => ({ error: String(e.message ?? e) }));
  } finally {
    await close();
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (n) => (n === undefined ? '—' : `${n < 1 ? n.toFixed(3) : n.toFixed(1)} ms`);
const ratio = (a, b) => (a && b ? `${(a / b).toFixed(2)}×` : '—');
const ops = ['createBill', 'voidBill'];

console.log(`\nSales: median of ${runs} runs per call after ${warmUp} untimed sales, in ${rounds} rounds`);
console.log('| data set | round | call | WebAssembly (Chromium) | native | ratio |\n|---|---|---|---|---|---|');
const disagreements = [];
const summary = [];
for (const w of workloads) {
  const per = { wasm: [], native: [] };
  for (let r = 1; r <= rounds; r += 1) {
    const b = nativeRound(w);
    const a = await wasmRound(w);
    if (a.error) throw new Error(`${w.name}, round ${r}: ${a.error}`);
    per.wasm.push(a);
    per.native.push(b);
    for (const op of ops)
      console.log(`| ${w.name} | ${r} | ${op} | ${ms(a[op].ms)} | ${ms(b[op].ms)} | ${ratio(a[op].ms, b[op].ms)} |`);
    if (a.createBill.last !== b.createBill.last)
      disagreements.push(`${w.name}, round ${r}: last bill ${a.createBill.last} vs ${b.createBill.last}`);
  }
  for (const op of ops) {
    const a = median(per.wasm.map((x) => x[op].ms));
    const b = median(per.native.map((x) => x[op].ms));
    const fastest = (side) => Math.min(...per[side].map((x) => x[op].min));
    summary.push(
      `| ${w.name} | ${op} (5 lines, customer, coupon) | ${ms(a)} (min ${ms(fastest('wasm'))}) | ${ms(b)} (min ${ms(fastest('native'))}) | ${ratio(a, b)} |`,
    );
  }
}
console.log(`\nMedians over the rounds (and the fastest call of any round)`);
console.log('| data set | call | WebAssembly (Chromium) | native | ratio |\n|---|---|---|---|---|');
for (const line of summary) console.log(line);
console.log(
  disagreements.length === 0
    ? '\nWebAssembly and native numbered the same bills.'
    : `\nDISAGREEMENTS:\n${disagreements.join('\n')}`,
);
if (disagreements.length) process.exitCode = 1;
