// Sales query and GST benchmark: the WebAssembly core in headless Chromium beside the native core,
// on S3 (20,000 products, 10,000 customers, 165,000 bills). The native half picks the busiest day
// and month of the image and lists the calls of each figure; the page runs the same calls through
// the operation registry; medians per figure.
//   node tools/bench/reports.mjs [--runs N] [--native DIR] [--wasm DIR]
// --native: the native build folder (default build/native); --wasm: the folder holding
// storvane-core.js and .wasm (default build/wasm/core).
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
const runs = Number(option('--runs', '11'));
const nativeDir = resolve(root, option('--native', 'build/native'));
const wasmDir = resolve(root, option('--wasm', 'build/wasm/core'));
const benchDir = join(nativeDir, 'bench');
mkdirSync(benchDir, { recursive: true });
const s3 = benchImage({
  nativeDir,
  benchDir,
  name: 's3.sqlite',
  tool: 'storvane-gen-s3',
  shared: join(root, 'build', 'bench', 's3.sqlite'),
});

const workload = { runs, image: s3, setup: [], gstin: '29AAGCB7383J1Z4' };
const file = join(benchDir, 'reports-workload.json');
writeFileSync(file, JSON.stringify(workload));
const native = JSON.parse(execFileSync(join(nativeDir, 'tools', 'storvane-bench-reports'), [file]).toString());

const { page, url, close } = await openBenchPage({ root, benchDir, wasmDir });
let wasm;
try {
  wasm = await page
    .evaluate(
      async ({ w, figures }) => {
        const { call, timeCalls } = globalThis.svBench;
        await globalThis.svBench.create(true);
        await globalThis.svBench.open(w.image);
        return figures.map(([name, calls]) => {
          let size = 0;
          const t = timeCalls(() => {
            for (const [op, args] of calls) {
              const r = call(op, args);
              size = Array.isArray(r) ? r.length : Array.isArray(r?.rows) ? r.rows.length : 1;
            }
          }, w.runs);
          return { name, ...t, size };
        });
      },
      { w: { ...workload, image: url(s3) }, figures: native.figures },
    )
    .catch((e) => ({ error: String(e.message ?? e) }));
} finally {
  await close();
}

const ms = (n) => (n === undefined ? '—' : `${n < 1 ? n.toFixed(2) : n.toFixed(1)} ms`);
console.log(`\nReports on S3: busiest day ${native.day}, busiest month ${native.month}; median (fastest) of ${runs}`);
console.log('| figure | WebAssembly (Chromium) | native | rows |\n|---|---|---|---|');
const disagreements = [];
native.timings.forEach((n, i) => {
  const a = wasm.error ? undefined : wasm[i];
  const cellA = a ? `${ms(a.ms)} (${ms(a.min)})` : (wasm.error ?? '—');
  console.log(`| ${n.name} | ${cellA} | ${ms(n.ms)} (${ms(n.min)}) | ${n.size} |`);
  if (a && a.size !== n.size) disagreements.push(`${n.name}: ${a.size} vs ${n.size}`);
});
console.log(
  disagreements.length === 0
    ? '\nWebAssembly and native answered with results of the same size.'
    : `\nDISAGREEMENTS:\n${disagreements.join('\n')}`,
);
if (wasm.error || disagreements.length) process.exitCode = 1;
