// Browser build: a durable sale (createBill, then the acknowledgement on the IndexedDB put of its
// pages) on S3 beside a fresh database, in headless Chromium, through the interface's own
// persistence code. Also the opening figures of the page log.
//   node ui/bench/durableSale.mjs [--runs N] [--image FILE (default build/bench/s3.sqlite)]
// Needs build/wasm/core (the WebAssembly core) and build/bench/s3.sqlite, or the native generator
// build/native/tools/storvane-gen-s3 to make it.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { serveWeb } from '../../scripts/serve-web.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const out = join(root, 'build', 'bench', 'sale');
const runsArg = process.argv.indexOf('--runs');
const runs = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 15;

const imageArg = process.argv.indexOf('--image');
const s3 = imageArg > 0 ? process.argv[imageArg + 1] : join(root, 'build', 'bench', 's3.sqlite');
if (!existsSync(s3)) {
  mkdirSync(join(root, 'build', 'bench'), { recursive: true });
  console.log('Generating S3 (once)...');
  execFileSync(join(root, 'build', 'native', 'tools', 'storvane-gen-s3'), [s3], { stdio: 'inherit' });
}

await build({
  configFile: false,
  logLevel: 'warn',
  define: { 'process.env.NODE_ENV': '"production"' },
  root: join(root, 'ui'),
  build: {
    outDir: out,
    emptyOutDir: true,
    minify: false,
    lib: { entry: join(root, 'ui', 'bench', 'saleEntry.ts'), formats: ['iife'], name: 'svSaleBundle', fileName: () => 'sale.js' },
  },
});
writeFileSync(join(out, 'page.html'), '<!doctype html><title>bench</title>');
copyFileSync(s3, join(out, basename(s3)));

const server = await serveWeb(join(root, 'build'));
const { port } = server.address();
const { chromium } = createRequire(join(root, 'ui', 'package.json'))('playwright-core');
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** A page with the core and the bundle; IndexedDB persists across pages of one context. */
async function openPage(context) {
  const page = await context.newPage();
  page.on('pageerror', (err) => console.error('page error:', err.message));
  await page.goto(`http://127.0.0.1:${port}/bench/sale/page.html`);
  await page.addScriptTag({ url: '/wasm/core/storvane-core.js' });
  await page.addScriptTag({ url: '/bench/sale/sale.js' });
  return page;
}

async function measure(name, image) {
  const context = await browser.newContext();
  try {
    let page = await openPage(context);
    const figures = { name };
    if (image) {
      figures.imageBytes = await page.evaluate((url) => globalThis.svSale.storeImage(url), image);
      // The first start after the update: the whole image goes into the page log once.
      figures.firstOpen = await page.evaluate(() => globalThis.svSale.open());
      figures.firstImageMs = await page.evaluate(() => globalThis.svSale.settle());
      await page.close();
      page = await openPage(context);
    }
    figures.open = await page.evaluate(() => globalThis.svSale.open());
    await page.evaluate(() => globalThis.svSale.settle());
    await page.evaluate(() => globalThis.svSale.cart(5));
    const sales = [];
    for (let i = 0; i < runs + 3; i++) sales.push(await page.evaluate(() => globalThis.svSale.sale()));
    const timed = sales.slice(3);
    if (timed.some((s) => !s.ok)) throw new Error(`${name}: a sale was not acknowledged`);
    figures.createMs = median(timed.map((s) => s.createMs));
    figures.durableMs = median(timed.map((s) => s.durableMs));
    figures.maxDurableMs = Math.max(...timed.map((s) => s.durableMs));
    await page.evaluate(() => globalThis.svSale.settle());
    await page.close();
    // The next start rebuilds the database from the image and the sales' page batches.
    page = await openPage(context);
    figures.reopen = await page.evaluate(() => globalThis.svSale.open());
    return figures;
  } finally {
    await context.close();
  }
}

let fresh;
let big;
try {
  fresh = await measure('fresh', null);
  big = await measure('S3', `/bench/sale/${basename(s3)}`);
} finally {
  await browser.close();
  server.close();
}

const ms = (n) => (n === undefined ? '—' : `${n.toFixed(1)} ms`);
console.log(`\nBrowser build (headless Chromium), durable sale of a 5-line cart, median of ${runs} sales ` +
  `(${basename(s3)}, ${(statSync(s3).size / 1048576).toFixed(1)} MiB, in the S3 column)`);
console.log('| figure | fresh | S3 |\n|---|---|---|');
console.log(`| createBill | ${ms(fresh.createMs)} | ${ms(big.createMs)} |`);
console.log(`| createBill + durable acknowledgement (put of its pages complete) | ${ms(fresh.durableMs)} | ${ms(big.durableMs)} |`);
console.log(`| slowest of the ${runs} | ${ms(fresh.maxDurableMs)} | ${ms(big.maxDurableMs)} |`);
console.log(`| open, first start after the update (from sqlite_binary) | — | ${ms(big.firstOpen.ms)} |`);
console.log(`| first whole image into the page log (background) | — | ${ms(big.firstImageMs)} |`);
console.log(`| open (image + page log) | ${ms(fresh.open.ms)} (${fresh.open.source}) | ${ms(big.open.ms)} (${big.open.source}) |`);
console.log(`| open after the sales (image + ${runs + 3} batches) | ${ms(fresh.reopen.ms)} | ${ms(big.reopen.ms)} |`);
