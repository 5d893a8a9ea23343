// Sale and void benchmark: the WebAssembly core in headless Chromium beside the native core, on
// S3 (20,000 products, 10,000 customers, 165,000 bills). Both run the same workload through the
// operation registry: createBill of a 5-line cart with a customer, a coupon found by its code and
// 10 points redeemed, then voidBill of each of those bills; medians per call.
//   node tools/bench/sales.mjs [--runs N] [--native DIR] [--wasm DIR] [--index]
// --native: the native build folder (default build/native); --wasm: the folder holding
// storvane-core.js and .wasm (default build/wasm/core); --index: also a run with the three
// indexes under trial (bill_items.bill_id, bills.customer_id, reward_transactions.bill_id).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveWeb } from '../../scripts/serve-web.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(option('--runs', '25'));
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

const indexes = [
  'CREATE INDEX IF NOT EXISTS idx_bill_items_bill ON bill_items(bill_id)',
  'CREATE INDEX IF NOT EXISTS idx_bills_customer ON bills(customer_id)',
  'CREATE INDEX IF NOT EXISTS idx_reward_bill ON reward_transactions(bill_id)',
];
const base = { runs, image: s3, productIds: [101, 2345, 7777, 12000, 19999], customerId: 4242, couponCode: 'BENCHSALE' };
const workloads = [{ name: 'S3', ...base, setup: [] }];
if (process.argv.includes('--index')) workloads.push({ name: 'S3 + indexes', ...base, setup: indexes });

const native = {};
for (const w of workloads) {
  const file = join(benchDir, 'sales-workload.json');
  writeFileSync(file, JSON.stringify(w));
  native[w.name] = JSON.parse(execFileSync(join(nativeDir, 'tools', 'storvane-bench-sales'), [file]).toString());
}

const served = join(root, 'build');
const url = (path) => `/${relative(served, path).split('\\').join('/')}`;
writeFileSync(join(benchDir, 'page.html'), '<!doctype html><title>bench</title>');
const server = await serveWeb(served);
const { port } = server.address();
const { chromium } = createRequire(join(root, 'ui', 'package.json'))('playwright-core');
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--js-flags=--expose-gc'],
});
const wasm = {};
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}${url(join(benchDir, 'page.html'))}`);
  await page.addScriptTag({ url: url(join(wasmDir, 'storvane-core.js')) });
  // The registry offers no raw statement, so the index trial runs natively only.
  for (const w of workloads.filter((x) => x.setup.length === 0)) {
    wasm[w.name] = await page.evaluate(async (w) => {
      const M = await globalThis.createStorvaneCore({
        svHost: {
          randomBytes: (out) => crypto.getRandomValues(out),
          log: () => {},
          pbkdf2Sha256: () => { throw new Error('not used'); },
          hmacSha1: () => { throw new Error('not used'); },
          formatAmount: (n) => `₹${n.toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`,
        },
      });
      const text = (s) => {
        const n = M.lengthBytesUTF8(s) + 1;
        const p = M._malloc(n);
        M.stringToUTF8(s, p, n);
        return p;
      };
      const envelope = (n) => {
        const start = M._sv_response();
        const e = JSON.parse(new TextDecoder().decode(M.HEAPU8.slice(start, start + n)));
        M._sv_release();
        if (!e.ok) throw new Error(e.error);
        return e.result;
      };
      const call = (op, args) => {
        const o = text(op);
        const a = text(JSON.stringify(args));
        try {
          return envelope(M._sv_call(o, a));
        } finally {
          M._free(o);
          M._free(a);
        }
      };
      // Median and fastest after three warm-up calls, as the native side measures.
      const timeCalls = (f, n = w.runs) => {
        for (let i = 0; i < 3; i += 1) f();
        const ms = [];
        for (let i = 0; i < n; i += 1) {
          const t0 = performance.now();
          f();
          ms.push(performance.now() - t0);
        }
        ms.sort((x, y) => x - y);
        return { ms: ms[Math.floor(ms.length / 2)], min: ms[0] };
      };
      const pins = text(JSON.stringify({ owner: 'bench-owner', admin: 'bench-admin', cashier: 'bench-cashier' }));
      let bytes = new Uint8Array(await (await fetch(w.image)).arrayBuffer());
      const p = M._malloc(bytes.length);
      M.HEAPU8.set(bytes, p);
      const opened = M._sv_open_image(p, bytes.length, pins);
      M._free(p);
      envelope(opened);
      bytes = null;
      globalThis.gc?.();

      const products = call('getAllProducts', []);
      const lines = w.productIds.map((id, i) => {
        const pr = products.find((x) => x.id === id);
        if (!pr) throw new Error(`no product ${id}`);
        return { product_id: pr.id, product_name: pr.name, barcode: pr.barcode, barcode_format: pr.barcode_format,
          image_key: pr.image_key, quantity: i + 1, mrp: pr.mrp, selling_price: pr.selling_price,
          purchase_price: pr.purchase_price, discount: 1, gst_rate: pr.gst_rate, stock_quantity: pr.stock_quantity };
      });
      const customer = call('getCustomerById', [w.customerId]);
      call('addCoupon', [{ code: w.couponCode, type: 'FLAT', value: 20, usage_limit: 1000000, expires_at: '2099-12-31 23:59:59' }]);
      const salesman = call('getActiveSalesmen', [])[0] ?? {};
      const args = [lines, salesman.id ?? null, salesman.name ?? '', 2, 'CASH', 100000, customer.id, customer.name, null,
        w.couponCode, 20, 10, 0, 0, 'bench'];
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
    }, { ...w, image: url(w.image) }).catch((e) => ({ error: String(e.message ?? e) }));
  }
} finally {
  await browser.close();
  server.close();
}

const ms = (n) => (n === undefined ? '—' : `${n < 1 ? n.toFixed(3) : n.toFixed(1)} ms`);
const cell = (f) => (f === undefined ? '—' : `${ms(f.ms)} (min ${ms(f.min)})`);
const ratio = (a, b) => (a && b ? `${(a / b).toFixed(2)}×` : '—');
console.log(`\nSales: median (and fastest) of ${runs} runs per call`);
console.log('| data set | call | WebAssembly (Chromium) | native | ratio |\n|---|---|---|---|---|');
const disagreements = [];
for (const w of workloads) {
  const a = wasm[w.name] ?? { error: 'native only' };
  const b = native[w.name];
  for (const op of ['createBill', 'voidBill']) {
    console.log(`| ${w.name} | ${op} (5 lines, customer, coupon) | ${a.error ? a.error : cell(a[op])} | ${cell(b[op])} | ${ratio(a[op]?.ms, b[op].ms)} |`);
  }
  if (!a.error && a.createBill.last !== b.createBill.last) {
    disagreements.push(`${w.name}: last bill ${a.createBill.last} vs ${b.createBill.last}`);
  }
}
console.log(disagreements.length === 0 ? '\nWebAssembly and native numbered the same bills.' : `\nDISAGREEMENTS:\n${disagreements.join('\n')}`);
if (disagreements.length) process.exitCode = 1;
