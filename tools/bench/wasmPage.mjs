// Shared by the browser halves of the benchmarks: headless Chromium on a page served from the
// build folder, with the WebAssembly core loaded and a few helpers installed in the page as
// globalThis.svBench (create the module, open an image, call an operation, time calls).
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, relative } from 'node:path';
import { serveWeb } from '../../scripts/serve-web.mjs';

// Runs inside the page, after the interface's client of the flat boundary has been imported as
// globalThis.svCoreClient: the answers go through the same client as the interface uses.
function pageHelpers() {
  let client;
  const { createCoreClient, resultOf } = globalThis.svCoreClient;
  globalThis.svBench = {
    /** Creates the module; `formatAmount`, when given, is the amount formatter port; `ports` adds others. */
    async create(withFormatter, ports = {}) {
      // Built once, as the interface's formatter keeps its Intl formatters: toLocaleString with
      // options builds one for every amount, which cost a sale more than the core did.
      const rupees = new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
      const mod = await globalThis.createStorvaneCore({
        svPorts: {
          randomBytes: (out) => crypto.getRandomValues(out),
          log: () => {},
          pbkdf2Sha256: () => {
            throw new Error('not used');
          },
          hmacSha1: () => {
            throw new Error('not used');
          },
          ...(withFormatter
            ? {
                formatAmount: (n) => `₹${rupees.format(n)}`,
              }
            : {}),
          ...ports,
        },
      });
      client = createCoreClient(mod);
    },
    /** Opens a new empty database with placeholder PIN verifiers. */
    openNew() {
      resultOf(client.openNew(false, { owner: 'bench-owner', admin: 'bench-admin', cashier: 'bench-cashier' }));
    },
    /** Opens the image at `url`; the page's copy is collected before anything is timed. */
    async open(url) {
      let bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      resultOf(client.openImage(bytes, { owner: 'bench-owner', admin: 'bench-admin', cashier: 'bench-cashier' }));
      bytes = null;
      globalThis.gc?.();
    },
    call(op, args) {
      return resultOf(client.call(op, args));
    },
    // Median and fastest after three warm-up calls, as the native side measures; `before`, when
    // given, runs untimed ahead of each call.
    timeCalls(f, n, before = () => {}) {
      for (let i = 0; i < 3; i += 1) {
        before();
        f();
      }
      const ms = [];
      for (let i = 0; i < n; i += 1) {
        before();
        const t0 = performance.now();
        f();
        ms.push(performance.now() - t0);
      }
      ms.sort((x, y) => x - y);
      return { ms: ms[Math.floor(ms.length / 2)], min: ms[0] };
    },
  };
}

/**
 * The generated image `name` in `benchDir`, written once by the native generator `tool`; an
 * existing `shared` copy is used instead when given.
 */
export function benchImage({ nativeDir, benchDir, name, tool, shared }) {
  if (shared && existsSync(shared)) return shared;
  const path = join(benchDir, name);
  if (!existsSync(path)) {
    console.log(`Generating ${name} (once)...`);
    execFileSync(join(nativeDir, 'tools', tool), [path], { stdio: 'inherit' });
  }
  return path;
}

/** Headless Chromium as every browser benchmark runs it. */
export function launchChromium(root) {
  const { chromium } = createRequire(join(root, 'ui', 'package.json'))('playwright-core');
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--js-flags=--expose-gc',
    ],
  });
}

/**
 * Imports the interface's client of the flat boundary into the page as globalThis.svCoreClient;
 * it is copied beside the page, into a folder the server serves.
 */
export async function importCoreClient(page, root, benchDir, url) {
  const copy = join(benchDir, 'coreClient.js');
  copyFileSync(join(root, 'ui', 'src', 'data', 'coreClient.js'), copy);
  // Given as text: a test runner that rewrites dynamic imports in its own modules leaves it alone.
  await page.evaluate(`import(${JSON.stringify(url(copy))}).then((m) => { globalThis.svCoreClient = m; })`);
}

/**
 * Serves `root`/build and opens a cross-origin-isolated page in `benchDir`; answers the page, a
 * function giving a file's address on the server, and `close`.
 */
export async function openIsolatedPage({ root, benchDir }) {
  const served = join(root, 'build');
  const url = (path) => `/${relative(served, path).split('\\').join('/')}`;
  writeFileSync(join(benchDir, 'page.html'), '<!doctype html><title>bench</title>');
  const server = await serveWeb(served, { isolated: true });
  const { port } = server.address();
  const browser = await launchChromium(root);
  const close = async () => {
    await browser.close();
    server.close();
  };
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${port}${url(join(benchDir, 'page.html'))}`);
    // Elsewhere Chromium's performance.now() moves in steps of 0.1 ms, longer than a whole voidBill.
    if (!(await page.evaluate(() => globalThis.crossOriginIsolated))) throw new Error('The bench page is not isolated');
    return { page, url, close };
  } catch (err) {
    await close();
    throw err;
  }
}

/**
 * An isolated page (openIsolatedPage) with the core from `wasmDir` and the helpers; answers the
 * page, a function giving a file's address on the server, and `close`.
 */
export async function openBenchPage({ root, benchDir, wasmDir }) {
  const { page, url, close } = await openIsolatedPage({ root, benchDir });
  try {
    await page.addScriptTag({ url: url(join(wasmDir, 'storvane-core.js')) });
    await importCoreClient(page, root, benchDir, url);
    await page.addScriptTag({ content: `(${pageHelpers.toString()})();` });
    return { page, url, close };
  } catch (err) {
    await close();
    throw err;
  }
}
