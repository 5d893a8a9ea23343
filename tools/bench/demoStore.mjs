// Demo store and sales export benchmark, in headless Chromium with the WebAssembly core:
// generateDemoStore on a new database (one blocking call; goal at most 3 s), and the sales export
// of S3 (165,000 bills) as the settings card builds it, pages read from the core with a pause
// between them (goal at most 5 s, with no single blocking stretch long enough to freeze the window).
// Medians of the runs.
//   node tools/bench/demoStore.mjs [--runs N] [--wasm DIR] [--image S3.sqlite]
// --wasm: the folder holding storvane-core.js and .wasm (default build/wasm/core); --image: the S3
// image (default build/bench/s3.sqlite, generated once by the native tool when missing).
import { existsSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchImage, openBenchPage } from './wasmPage.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(option('--runs', '5'));
const wasmDir = resolve(root, option('--wasm', 'build/wasm/core'));
const nativeDir = join(root, 'build', 'native');
const benchDir = join(root, 'build', 'bench-demo');
mkdirSync(benchDir, { recursive: true });

// The page reads the image through the server of the build folder: an image kept elsewhere is
// linked in (only read).
let image = option('--image', null);
image = image
  ? resolve(image)
  : benchImage({
      nativeDir,
      benchDir,
      name: 's3.sqlite',
      tool: 'storvane-gen-s3',
      shared: join(root, 'build', 'bench', 's3.sqlite'),
    });
if (relative(join(root, 'build'), image).startsWith('..')) {
  const link = join(benchDir, 's3-linked.sqlite');
  rmSync(link, { force: true });
  symlinkSync(image, link);
  image = link;
}

// The settings card's own export code and the interface's PBKDF2, bundled for the page.
const entry = join(benchDir, 'entry.ts');
const noble = join(root, 'ui', 'node_modules', '@noble', 'hashes');
writeFileSync(
  entry,
  [
    `export { buildSalesCsv } from ${JSON.stringify(join(root, 'ui', 'src', 'settings', 'salesExport.ts'))};`,
    `export { pbkdf2 } from ${JSON.stringify(join(noble, 'pbkdf2.js'))};`,
    `export { sha256 } from ${JSON.stringify(join(noble, 'sha2.js'))};`,
  ].join('\n'),
);
const { build } = createRequire(join(root, 'ui', 'package.json'))('rolldown');
await build({ input: entry, output: { file: join(benchDir, 'demoStoreBench.js'), format: 'esm' }, logLevel: 'silent' });

const { page, url, close } = await openBenchPage({ root, benchDir, wasmDir });
let result;
try {
  await page.evaluate(
    `import(${JSON.stringify(url(join(benchDir, 'demoStoreBench.js')))}).then((m) => { globalThis.svDemo = m; })`,
  );
  result = await page
    .evaluate(
      async ({ runs, image }) => {
        const { buildSalesCsv, pbkdf2, sha256 } = globalThis.svDemo;
        const { call } = globalThis.svBench;
        const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
        await globalThis.svBench.create(true, {
          pbkdf2Sha256: (password, salt, iterations, length) =>
            pbkdf2(sha256, password, salt, { c: iterations, dkLen: length }),
        });

        globalThis.svBench.openNew();
        let seed = 1;
        let counts;
        const generate = globalThis.svBench.timeCalls(() => {
          counts = call('generateDemoStore', [{ seed: seed++ }]);
        }, runs);

        await globalThis.svBench.open(image);
        const exportMs = [];
        let longestPage = 0;
        let rows = 0;
        let bytes = 0;
        for (let i = 0; i < runs + 1; i += 1) {
          const t0 = performance.now();
          const csv = await buildSalesCsv({
            page: (limit, after, afterId) => {
              const p0 = performance.now();
              const page = call('getSalesExportPage', [limit, after, afterId]);
              longestPage = Math.max(longestPage, performance.now() - p0);
              return Promise.resolve(page);
            },
            convert: (v) => v,
            noteLines: [],
          });
          if (i > 0) exportMs.push(performance.now() - t0);
          rows = csv.split('\n').length - 1;
          bytes = csv.length;
        }
        return {
          generate,
          counts,
          exportMs: median(exportMs),
          exportMin: Math.min(...exportMs),
          longestPage,
          rows,
          bytes,
        };
      },
      { runs, image: url(image) },
    )
    .catch((e) => ({ error: String(e.message ?? e) }));
} finally {
  await close();
}

if (result.error) {
  console.log(`FAILED: ${result.error}`);
  process.exitCode = 1;
} else {
  const ms = (n) => `${n.toFixed(0)} ms`;
  const c = result.counts;
  console.log(`\nDemo store and sales export, WebAssembly core in headless Chromium: median (fastest) of ${runs} runs`);
  console.log('| work | time | goal |\n|---|---|---|');
  console.log(
    `| generateDemoStore (${c.products} products, ${c.customers} customers, ${c.bills} bills, ${c.billItems} items, ${c.expenses} expenses) | ${ms(result.generate.ms)} (${ms(result.generate.min)}) | ≤ 3000 ms |`,
  );
  console.log(
    `| sales export of S3 (${result.rows} bills, ${(result.bytes / 1e6).toFixed(1)} MB of text) | ${ms(result.exportMs)} (${ms(result.exportMin)}) | ≤ 5000 ms |`,
  );
  console.log(`| longest single page of the export (the window's longest pause) | ${ms(result.longestPage)} | |`);
}
