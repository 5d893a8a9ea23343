// Till benchmark: the built interface in headless Chromium on C300 (300,000 products), the billing
// screen as a cashier uses it. Two figures, each from a keydown to the next painted frame:
//   scan:   the Enter ending a scanner burst, to the new cart line; the burst typed into the focused
//           search box (as at the till), then with nothing focused;
//   search: one key typed into the search box, to the drop-down holding the new text's results.
// Marks are set from outside the application: a capture keydown listener installed before the
// interface's own, a MutationObserver on the till, and the frame after the change (animation
// frame, then a message). The engine's calls are timed by wrapping the module the page creates.
//   node tools/bench/till.mjs [--scans N] [--key-gap MS] [--web DIR] [--native DIR]
// --key-gap: the scanner's pace (default 10 ms a key); --web: the built interface (default
// build/web-bench: vite build --outDir ../build/web-bench); --native: the native build folder
// holding the C300 generator (default build/native).
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';

import { fileURLToPath } from 'node:url';
import { openAppOnImage, PINS, screenBenchSetup } from './appOnImage.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const scans = Number(option('--scans', '25'));
const { webDir, c300 } = screenBenchSetup(root, option);

const SCANS_PER_BILL = 10;
const SCANNER_KEY_GAP_MS = Number(option('--key-gap', '10'));
const WARM_UP_SCANS = 2;
const TRIAL_TIMEOUT_MS = 5000;
// Typed a key at a time, as a cashier looks a product up: words of names, a barcode, a short name.
const SEARCH_TEXTS = ['amul', 'tata tea', 'atta 5kg', '8900012521', 'toot-437'];

const sql = (file, query) => execFileSync('sqlite3', ['-separator', '\t', file, query], { encoding: 'utf8' }).trim();
// Distinct products spread over the catalogue, each with stock to spare.
const products = sql(
  c300,
  `SELECT barcode, name FROM products WHERE stock_quantity >= 10
  ORDER BY (id * 7919) % 300007 LIMIT ${scans + WARM_UP_SCANS}`,
)
  .split('\n')
  .map((line) => {
    const [barcode, name] = line.split('\t');
    return { barcode, name };
  });

// Runs in the page before the interface: marks, the engine's calls, and the wait for a frame.
function pageProbe() {
  const S = { calls: [], armed: null, toasts: [] };
  globalThis.__till = S;
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver((changes) => {
      for (const c of changes) {
        for (const n of c.addedNodes) {
          if (n instanceof Element && n.matches('.toast')) S.toasts.push({ trial: S.armed?.id, text: n.textContent });
        }
      }
    }).observe(document.body, { childList: true, subtree: true });
  });

  // The loader script assigns the factory to a global; the module it makes is wrapped so each
  // engine call is timed. The loader later reassigns _sv_call itself, hence the accessor.
  let factory;
  const wrapped = async (args) => {
    const mod = await factory(args);
    let inner = mod._sv_call;
    const timed = function (op, json) {
      const name = mod.UTF8ToString(op);
      const start = performance.now();
      try {
        return inner.call(this, op, json);
      } finally {
        S.calls.push({ op: name, start, end: performance.now() });
      }
    };
    Object.defineProperty(mod, '_sv_call', {
      configurable: true,
      get: () => timed,
      set: (f) => {
        inner = f;
      },
    });
    return mod;
  };
  Object.defineProperty(globalThis, 'createStorvaneCore', {
    configurable: true,
    get: () => (factory ? wrapped : undefined),
    set: (f) => {
      factory = f;
    },
  });

  const afterFrame = (done) =>
    requestAnimationFrame(() => {
      const framed = performance.now();
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done(framed, performance.now());
      channel.port2.postMessage(0);
    });

  let trial = 0;
  // A scan is done when the line of the product named `expected` is in the cart; a search when a
  // new drop-down is there and the box holds `expected`.
  S.arm = (kind, expected, timeoutMs) => {
    const a = { kind, expected, id: (trial += 1), keys: [] };
    S.armed = a;
    a.result = new Promise((resolve) => {
      a.resolve = resolve;
      // What the screen said instead, to tell a burst not taken for a scan from a slow one.
      setTimeout(
        () =>
          resolve({ timeout: true, toasts: S.toasts.filter((t) => t.trial === a.id).map((t) => t.text), ...burst(a) }),
        timeoutMs,
      );
    });
  };
  const done = (a) => {
    if (a.kind === 'scan')
      return document.querySelector(`.till-line[data-product="${CSS.escape(a.expected)}"]`) !== null;
    const list = document.querySelector('.till-results');
    const box = document.querySelector('input[aria-label="Search products"]');
    return list !== null && list !== a.before && box?.value === a.expected;
  };
  const engineMs = (from, to) =>
    S.calls.filter((c) => c.start >= from && c.end <= to).reduce((sum, c) => sum + c.end - c.start, 0);
  // The keys of a scanner burst: the widest gaps as the page received and as it handled them, and
  // the engine's time after each key.
  const burst = (a) => {
    const end = a.t0 ?? performance.now();
    const gap = (f) => Math.max(0, ...a.keys.slice(1).map((k, i) => f(k) - f(a.keys[i])));
    return {
      receivedGap: gap((k) => k.received),
      handledGap: gap((k) => k.handled),
      burstEngineMs: engineMs(a.keys[0]?.handled ?? end, end),
      perKey: a.keys.map((k, i) => ({
        gap: i ? k.handled - a.keys[i - 1].handled : 0,
        engineMs: engineMs(k.handled, a.keys[i + 1]?.handled ?? end),
      })),
    };
  };
  const watch = (a) => {
    const observer = new MutationObserver(() => {
      if (!done(a)) return;
      observer.disconnect();
      performance.mark(`till:${a.id}:commit`);
      const commit = performance.now();
      afterFrame((framed, painted) => {
        performance.mark(`till:${a.id}:painted`);
        const total = performance.measure(`till:${a.id}`, `till:${a.id}:key`, `till:${a.id}:painted`).duration;
        const calls = S.calls
          .filter((c) => c.start >= a.t0 && c.end <= commit)
          .map((c) => ({ op: c.op, start: c.start - a.t0, ms: c.end - c.start }));
        a.resolve({
          total,
          commit: commit - a.t0,
          framed: framed - a.t0,
          painted: painted - a.t0,
          calls,
          rows: document.querySelectorAll('.till-result').length,
          ...burst(a),
        });
      });
    });
    observer.observe(document.querySelector('.till'), {
      childList: true,
      subtree: true,
      characterData: true,
      attributes: true,
    });
  };
  addEventListener(
    'keydown',
    (event) => {
      const a = S.armed;
      if (!a || a.t0 !== undefined) return;
      if (a.kind === 'scan' && event.key !== 'Enter') {
        a.keys.push({ received: event.timeStamp, handled: performance.now() });
        return;
      }
      performance.mark(`till:${a.id}:key`);
      a.t0 = performance.now();
      a.before = document.querySelector('.till-results');
      watch(a);
    },
    true,
  );
}

const loadBefore = loadavg();
const app = await openAppOnImage({ root, webDir, image: c300, initScript: pageProbe });
const { page } = app;
let figures;
try {
  await app.signIn(PINS.cashier);
  await page.waitForFunction(() => location.hash === '#/billing');
  await page.getByText('Your cart is empty').waitFor();
  // The first save after opening writes the whole image; nothing is timed before it is done.
  await page.evaluate(() => globalThis.__storvaneBeforeClose?.());
  const loaded = await page.evaluate(() => globalThis.__till.calls.length);
  if (loaded === 0) throw new Error('the engine calls were not observed');

  const search = page.getByRole('textbox', { name: 'Search products' });
  // A scanner sends its keys at its own pace whatever the page is doing, so they are sent without
  // waiting for the page to take each one (the keyboard of the test driver waits).
  const cdp = await page.context().newCDPSession(page);
  const scanBurst = async (code) => {
    const sent = [];
    const key = (k, text, vk) => {
      const e = { key: k, text, unmodifiedText: text, windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk };
      sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...e }));
      sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: k, windowsVirtualKeyCode: vk }));
    };
    for (const c of code) {
      key(c, c, c.toUpperCase().charCodeAt(0));
      await new Promise((ok) => setTimeout(ok, SCANNER_KEY_GAP_MS));
    }
    key('Enter', '\r', 13);
    await Promise.all(sent);
  };
  const trial = async (kind, expected, act) => {
    await page.evaluate(([k, e, t]) => globalThis.__till.arm(k, e, t), [kind, expected, TRIAL_TIMEOUT_MS]);
    await act();
    return page.evaluate(() => globalThis.__till.armed.result);
  };
  const clearSearch = async () => {
    await search.fill('');
    await page.locator('.till-results').waitFor({ state: 'detached' });
    await page.waitForTimeout(200);
  };

  // The first search after opening builds the in-memory copy of the catalogue.
  await search.focus();
  const firstSearch = await trial('search', 'a', () => page.keyboard.type('a'));
  await clearSearch();

  // A burst not taken for a scan stays in the box, its drop-down over the cart.
  const discard = async () => {
    if ((await search.inputValue()) !== '') await clearSearch();
    await page.getByRole('button', { name: 'Discard Bill' }).click();
    await page.getByText('Your cart is empty').waitFor();
    await search.focus();
    await page.waitForTimeout(200);
  };

  // Scans go into the focused search box, as at the till (the box is focused again after each),
  // then, for comparison, with nothing focused, so no key reaches the box.
  const scanSeries = async (intoBox) => {
    const out = [];
    for (let i = 0; i < products.length; i += 1) {
      if (i > 0 && i % SCANS_PER_BILL === 0) await discard();
      if ((await search.inputValue()) !== '') await clearSearch();
      if (!intoBox) await page.evaluate(() => document.activeElement?.blur());
      const { barcode, name } = products[i];
      const r = await trial('scan', name, () => scanBurst(barcode));
      if (i >= WARM_UP_SCANS) out.push({ barcode, ...r });
      await page.waitForTimeout(300);
    }
    await discard();
    return out;
  };
  const scanned = { intoBox: await scanSeries(true), unfocused: await scanSeries(false) };

  // One untimed pass of the first text, then every key of every text.
  const typeTexts = async (texts, out) => {
    for (const text of texts) {
      await clearSearch();
      for (let n = 1; n <= text.length; n += 1) {
        const r = await trial('search', text.slice(0, n), () => page.keyboard.type(text[n - 1]));
        out?.push({ text: text.slice(0, n), ...r });
        await page.waitForTimeout(150);
      }
    }
  };
  await typeTexts(SEARCH_TEXTS.slice(0, 1));
  const searched = [];
  await typeTexts(SEARCH_TEXTS, searched);
  figures = { firstSearch, scanned, searched, userAgent: await page.evaluate(() => navigator.userAgent) };
} finally {
  await app.close();
}

const ms = (n) => (n === undefined ? '—' : `${n.toFixed(1)} ms`);
const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
const p90 = (xs) => sorted(xs)[Math.min(xs.length - 1, Math.ceil(xs.length * 0.9) - 1)];
const summary = (xs) =>
  xs.length ? `median ${ms(median(xs))}, p90 ${ms(p90(xs))}, max ${ms(Math.max(...xs))}` : 'none';
const opMs = (r, op) => r.calls.filter((c) => c.op === op).reduce((s, c) => s + c.ms, 0);
const lastEnd = (r) => Math.max(0, ...r.calls.map((c) => c.start + c.ms));
const load = (l) => l.map((x) => x.toFixed(2)).join(' ');

console.log(`\nTill on C300 (300,000 products), ${figures.userAgent}`);
console.log(`load average before ${load(loadBefore)}, after ${load(loadavg())}`);

const { firstSearch } = figures;
console.log(
  `\nFirst search after opening ("a", builds the in-memory copy; the warm-up, not in the figures below): ` +
    (firstSearch.timeout
      ? 'no drop-down within the time allowed'
      : `${ms(firstSearch.total)} to the painted drop-down, of which searchProducts ${ms(opMs(firstSearch, 'searchProducts'))}`),
);

const good = (rs) => rs.filter((r) => !r.timeout);
const phases = (rs, rows) => {
  console.log('| phase (median over trials) | ms |\n|---|---|');
  for (const [label, f] of rows) console.log(`| ${label} | ${ms(median(rs.map(f)))} |`);
};

const reportScans = (title, all) => {
  const done = good(all);
  const recognised = done.filter((r) => r.calls.some((c) => c.op === 'detectBarcodeFormat'));
  console.log(
    `\nScan to cart line painted, ${title}: ${all.length} scans timed after ${WARM_UP_SCANS} untimed, ` +
      `keys sent ${SCANNER_KEY_GAP_MS} ms apart, cart discarded every ${SCANS_PER_BILL} scans`,
  );
  console.log(
    `recognised as scans (detectBarcodeFormat called): ${recognised.length}; line added by the search box's ` +
      `Enter instead: ${done.length - recognised.length}; no line in time: ${all.length - done.length}` +
      `${
        all.length > done.length
          ? ` (${all
              .filter((r) => r.timeout)
              .map((r) => r.barcode)
              .join(', ')})`
          : ''
      }`,
  );
  const slowest = (f) => ms(Math.max(0, ...all.map(f)));
  console.log(
    `slowest gap between two keys of a burst (a scan needs < 50 ms): as the page received them ` +
      `${slowest((r) => r.receivedGap)}, as it handled them ${slowest((r) => r.handledGap)} (median per scan ` +
      `${ms(median(all.map((r) => r.handledGap)))}); engine time during a burst, median ${ms(median(all.map((r) => r.burstEngineMs)))}`,
  );
  const said = [...new Set(all.filter((r) => r.timeout).flatMap((r) => r.toasts))];
  if (said.length > 0) console.log(`messages shown when no line came: ${said.join(' | ')}`);
  for (const r of all.filter((x) => x.timeout)) {
    console.log(
      `  no line for ${r.barcode}: keys (gap since the previous key handled / engine time until the next) ` +
        `${r.perKey.map((k) => `${k.gap.toFixed(0)}/${k.engineMs.toFixed(0)}`).join(' ')} ms; widest gap as received ${ms(r.receivedGap)}`,
    );
  }
  console.log(`Enter → painted, recognised scans: ${summary(recognised.map((r) => r.total))} (goal: median ≤ 50 ms)`);
  if (done.length > recognised.length) console.log(`Enter → painted, all lines: ${summary(done.map((r) => r.total))}`);
  const typical = median(all.map((r) => r.handledGap));
  const shown = all.find((r) => r.handledGap === typical);
  if (shown && shown.perKey.length > 0) {
    console.log(
      `keys of the scan with the median slowest gap (${shown.barcode}): gap since the previous key handled / ` +
        `engine time until the next: ${shown.perKey.map((k) => `${k.gap.toFixed(0)}/${k.engineMs.toFixed(0)}`).join(' ')} ms`,
    );
  }
  if (recognised.length === 0) return;
  phases(recognised, [
    ['detectBarcodeFormat (engine)', (r) => opMs(r, 'detectBarcodeFormat')],
    ['getProductByBarcode (engine)', (r) => opMs(r, 'getProductByBarcode')],
    ['searchProducts after Enter (engine)', (r) => opMs(r, 'searchProducts')],
    ['Enter → last engine call done', lastEnd],
    ['last engine call → line in the page (React render and commit)', (r) => r.commit - lastEnd(r)],
    ['line in the page → next frame', (r) => r.framed - r.commit],
    ['frame → painted', (r) => r.painted - r.framed],
  ]);
  console.log(
    `engine calls between Enter and the line: ${[...new Set(recognised.flatMap((r) => r.calls.map((c) => c.op)))].join(', ')}`,
  );
};
reportScans('into the focused search box', figures.scanned.intoBox);
reportScans('nothing focused', figures.scanned.unfocused);

const searchesDone = good(figures.searched);
console.log(
  `\nSearch drop-down after a key: ${searchesDone.length} keys timed over ${SEARCH_TEXTS.map((t) => JSON.stringify(t)).join(', ')} ` +
    `(one untimed pass of ${JSON.stringify(SEARCH_TEXTS[0])} first), ${figures.searched.length - searchesDone.length} without a drop-down in time`,
);
console.log(`key → painted: ${summary(searchesDone.map((r) => r.total))} (goal: median ≤ 50 ms)`);
phases(searchesDone, [
  ['searchProducts (engine)', (r) => opMs(r, 'searchProducts')],
  ['key → last engine call done', lastEnd],
  ['last engine call → drop-down in the page (React render and commit)', (r) => r.commit - lastEnd(r)],
  ['drop-down in the page → next frame', (r) => r.framed - r.commit],
  ['frame → painted', (r) => r.painted - r.framed],
]);
console.log('| text typed so far | rows | searchProducts | key → painted |\n|---|---|---|---|');
for (const r of figures.searched) {
  console.log(
    `| ${JSON.stringify(r.text)} | ${r.timeout ? '—' : r.rows} | ${r.timeout ? '—' : ms(opMs(r, 'searchProducts'))} | ${r.timeout ? 'no drop-down' : ms(r.total)} |`,
  );
}
