// Persistence benchmark: the WebAssembly core in headless Chromium beside the native core, on S3.
//   node tools/bench/persistence.mjs [--runs N]
// Generates build/bench/s3.sqlite on first use (tools/gen_s3.cpp).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveWeb } from '../../scripts/serve-web.mjs';
import { importCoreClient } from './wasmPage.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const build = join(root, 'build');
const runsArg = process.argv.indexOf('--runs');
const runs = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 5;

const image = join(build, 'bench', 's3.sqlite');
if (!existsSync(image)) {
  mkdirSync(join(build, 'bench'), { recursive: true });
  console.log('Generating S3 (once)...');
  execFileSync(join(build, 'native', 'tools', 'storvane-gen-s3'), [image], { stdio: 'inherit' });
}

const native = JSON.parse(
  execFileSync(join(build, 'native', 'tools', 'storvane-bench-persistence'), [
    image,
    '--runs',
    String(runs),
  ]).toString(),
);

writeFileSync(join(build, 'bench', 'page.html'), '<!doctype html><title>bench</title>');
const server = await serveWeb(build);
const { port } = server.address();
const { chromium } = createRequire(join(root, 'ui', 'package.json'))('playwright-core');
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: [
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ],
});
let wasm;
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}/bench/page.html`);
  await page.addScriptTag({ url: '/web/storvane-core.js' });
  await importCoreClient(page, root, join(build, 'bench'), (path) => `/${relative(build, path).split('\\').join('/')}`);
  wasm = await page.evaluate(async (runs) => {
    const median = async (f) => {
      const ms = [];
      for (let i = 0; i < runs; i += 1) {
        const t0 = performance.now();
        await f();
        ms.push(performance.now() - t0);
      }
      ms.sort((a, b) => a - b);
      return ms[Math.floor(ms.length / 2)];
    };
    const { createCoreClient, resultOf } = globalThis.svCoreClient;
    const client = createCoreClient(
      await globalThis.createStorvaneCore({
        svPorts: {
          randomBytes: (out) => crypto.getRandomValues(out),
          log: () => {},
          pbkdf2Sha256: () => {
            throw new Error('not used');
          },
          hmacSha1: () => {
            throw new Error('not used');
          },
        },
      }),
    );
    const bytes = new Uint8Array(await (await fetch('/bench/s3.sqlite')).arrayBuffer());
    const pins = { owner: 'bench-owner', admin: 'bench-admin', cashier: 'bench-cashier' };
    const openMs = await median(() => resultOf(client.openImage(bytes, pins)));
    let saved;
    const serialiseMs = await median(() => {
      saved = client.exportImage();
    });
    const idb = () =>
      new Promise((ok, fail) => {
        const req = indexedDB.open('Storvane_V2', 1);
        req.onupgradeneeded = () => req.result.createObjectStore('persistence');
        req.onsuccess = () => ok(req.result);
        req.onerror = () => fail(req.error);
      });
    const indexedDbSaveMs = await median(async () => {
      const db = await idb();
      await new Promise((ok, fail) => {
        const tx = db.transaction('persistence', 'readwrite');
        tx.objectStore('persistence').put(saved, 'sqlite_binary');
        tx.oncomplete = ok;
        tx.onerror = () => fail(tx.error);
      });
      db.close();
    });
    return { imageBytes: saved.length, openMs, serialiseMs, indexedDbSaveMs };
  }, runs);
} finally {
  await browser.close();
  server.close();
}

const mb = (n) => `${(n / 1048576).toFixed(1)} MiB`;
const ms = (n) => (n === undefined ? '—' : `${n.toFixed(1)} ms`);
const ratio = (a, b) => (a && b ? `${(a / b).toFixed(2)}×` : '—');
const rows = [
  ['open from image', wasm.openMs, native.openMs],
  ['serialise', wasm.serialiseMs, native.serialiseMs],
  ['save: disk file (atomic)', undefined, native.diskSaveMs],
  ['save: IndexedDB', wasm.indexedDbSaveMs, undefined],
];
console.log(
  `\nS3 persistence, median of ${runs} runs (image file ${mb(statSync(image).size)}; ` +
    `serialised: WebAssembly ${mb(wasm.imageBytes)}, native ${mb(native.imageBytes)})`,
);
console.log('| figure | WebAssembly (Chromium) | native | ratio |\n|---|---|---|---|');
for (const [name, w, n] of rows) console.log(`| ${name} | ${ms(w)} | ${ms(n)} | ${ratio(w, n)} |`);
console.log(
  `| save: key-value copy | not written: the image is ${wasm.imageBytes >= 2097152 ? '≥' : '<'} 2 MiB | — | — |`,
);
