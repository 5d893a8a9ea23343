// Engine benchmark: SQLite alone running the statements of a sale on S3, the same source natively
// and as WebAssembly in headless Chromium (tools/bench_engine.cpp). It shows how much of the core's
// distance from native is the engine's own, before any of our code or the boundary.
//   node tools/bench/engine.mjs [--runs N] [--rounds R] [--warm-up N] [--native DIR] [--wasm DIR]
// --native: the native build folder (default build/native); --wasm: the WebAssembly build folder
// (default build/wasm), where the benchmark's module is built if it is missing.
// Each round is a fresh native process and a fresh page; the figures are medians over the rounds.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchImage, openIsolatedPage } from './wasmPage.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(option('--runs', '1000'));
const rounds = Number(option('--rounds', '5'));
const warmUp = Number(option('--warm-up', '300'));
const nativeDir = resolve(root, option('--native', 'build/native'));
const wasmBuild = resolve(root, option('--wasm', 'build/wasm'));
const benchDir = join(nativeDir, 'bench');
mkdirSync(benchDir, { recursive: true });

const s3 = benchImage({
  nativeDir,
  benchDir,
  name: 's3.sqlite',
  tool: 'storvane-gen-s3',
  shared: join(root, 'build', 'bench', 's3.sqlite'),
});
const nativeTool = join(nativeDir, 'tools', 'storvane-bench-engine');
if (!existsSync(nativeTool)) throw new Error(`${nativeTool} is missing; build the native tools first`);
const wasmScript = join(wasmBuild, 'tools', 'storvane-bench-engine.js');
execFileSync('cmake', ['--build', wasmBuild, '--target', 'storvane-bench-engine'], { stdio: 'ignore' });

function nativeRound() {
  return JSON.parse(execFileSync(nativeTool, [s3, String(runs), String(warmUp)]).toString());
}

async function wasmRound() {
  const { page, url, close } = await openIsolatedPage({ root, benchDir });
  try {
    await page.addScriptTag({ url: url(wasmScript) });
    return await page.evaluate(
      async ({ image, runs, warmUp }) => {
        const mod = await globalThis.createEngineBench();
        const bytes = new Uint8Array(await (await fetch(image)).arrayBuffer());
        const at = mod._malloc(bytes.length);
        mod.HEAPU8.set(bytes, at);
        const answer = JSON.parse(mod.UTF8ToString(mod._bench_engine_run(at, bytes.length, runs, warmUp)));
        mod._free(at);
        if (answer.error) throw new Error(answer.error);
        return answer;
      },
      { image: url(s3), runs, warmUp },
    );
  } finally {
    await close();
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const rows = [];
for (let r = 0; r < rounds; r += 1) {
  const n = nativeRound();
  const w = await wasmRound();
  if (n.checksum !== w.checksum)
    throw new Error(`The two engines read different sums: ${n.checksum} and ${w.checksum}`);
  rows.push({ native: n.sale, wasm: w.sale });
  console.log(
    `| round ${r + 1} | ${w.sale.ms.toFixed(3)} ms | ${n.sale.ms.toFixed(3)} ms | ${(w.sale.ms / n.sale.ms).toFixed(2)}× |`,
  );
}
const w = median(rows.map((x) => x.wasm.ms));
const n = median(rows.map((x) => x.native.ms));
console.log(
  `\nSQLite alone, a sale's statements on S3 (${runs} transactions after ${warmUp} untimed), medians over ${rounds} rounds`,
);
console.log('| transaction | WebAssembly (Chromium) | native | ratio |');
console.log('|---|---|---|---|');
console.log(
  `| a sale's statements | ${w.toFixed(3)} ms (min ${Math.min(...rows.map((x) => x.wasm.min)).toFixed(3)}) | ${n.toFixed(3)} ms (min ${Math.min(...rows.map((x) => x.native.min)).toFixed(3)}) | ${(w / n).toFixed(2)}× |`,
);
console.log('Both engines read the same sums in every round.');
