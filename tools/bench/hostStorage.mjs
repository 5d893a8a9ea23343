// Storage benchmark in the real desktop host under Xvfb, on S3 and on a fresh database in the same
// run: start (launch to the sign-in screen), a sale (Ctrl+S to the success toast, marked in the
// page: a capture keydown listener and a MutationObserver, then the next frame), and the web
// process's peak memory (VmHWM). Figures are printed, medians over the runs.
//   node tools/bench/hostStorage.mjs [--runs N] [--sales N] [--exe PATH]
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import {
  PINS,
  SIGN_IN_TEXT,
  ean13,
  makeHome,
  openWindow,
  requireTools,
  running,
  signIn,
  startDriver,
  until,
  removeScratch,
  s3Image,
  untilNewDatabase,
} from '../killtest/hostWindow.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(option('--runs', '5'));
const salesPerRun = Number(option('--sales', '5'));
const exe = resolve(root, option('--exe', 'build/storvane'));
const BARCODE = ean13('890988000001');
const NAME = 'Bench Storage Item';
const SHOP_SQL =
  'INSERT INTO products (barcode, barcode_format, name, category, purchase_price, mrp, selling_price, stock_quantity, gst_rate) ' +
  `VALUES ('${BARCODE}', 'EAN-13', '${NAME}', 'Bench', 50, 120, 100, 1000000, 12);`;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};

/** The host's web process (a child of the host), or null. */
function webProcessOf(hostPid) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const after = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      if (Number(after[1]) === hostPid && comm.startsWith('WebKitWebProces')) return Number(entry);
    } catch {}
  }
  return null;
}

function peakKiB(pid) {
  const m = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return m ? Number(m[1]) : NaN;
}

/** Ends the window and waits for the host to be gone. */
async function closeWindow(w, pid) {
  await w.close();
  await until(`host ${pid} to end`, async () => (running(pid) ? null : true), 30_000).catch(() =>
    process.kill(pid, 'SIGKILL'),
  );
}

async function prepare(driver, home, kind) {
  if (kind === 'fresh') {
    const w = await openWindow(driver.base, home.launcher);
    const pid = Number(readFileSync(home.pidFile, 'utf8'));
    await untilNewDatabase(w, home);
    await closeWindow(w, pid);
  } else {
    copyFileSync(s3Image(root), home.database);
  }
  execFileSync('sqlite3', ['-bail', home.database], { input: SHOP_SQL });
}

// How the page got the file, as the window logs it ("80.2 MiB mapped in 90 ms, opened in 400 ms").
const DISK_LINE = /\[DB\] ([\d.]+ MiB (?:mapped|read) in \d+ ms, opened in \d+ ms)/;

async function oneRun(driver, home, hostLog) {
  const logFrom = existsSync(hostLog) ? statSync(hostLog).size : 0;
  const t0 = performance.now();
  const w = await openWindow(driver.base, home.launcher);
  const pid = Number(readFileSync(home.pidFile, 'utf8'));
  const sales = [];
  let start = NaN;
  let memory = NaN;
  try {
    await until('the sign-in screen', async () => ((await w.text(SIGN_IN_TEXT)) ? true : null), 120_000);
    start = performance.now() - t0;
    await signIn(w, PINS.cashier);
    await w.run(
      'window.__svBench = { down: 0, shown: [] };' +
        "document.addEventListener('keydown', (e) => { if (e.ctrlKey && (e.key === 's' || e.key === 'S')) window.__svBench.down = performance.now(); }, true);" +
        "new MutationObserver(() => { for (const t of document.querySelectorAll('.toast')) { if (t.__svB) continue; t.__svB = true;" +
        '  const text = t.textContent; const at = performance.now();' +
        '  requestAnimationFrame(() => setTimeout(() => window.__svBench.shown.push({ text, error: t.classList.contains("toast-error"), ms: performance.now() - window.__svBench.down, at }), 0)); } })' +
        '.observe(document.body, { childList: true, subtree: true });',
    );
    for (let i = 0; i < salesPerRun; i++) {
      await w.click("//section[@aria-label='Current Transaction']//h3");
      await w.scan(BARCODE);
      await until('the item in the cart', () =>
        w.find(`//*[contains(@class,'till-line') and @data-product='${NAME}']`),
      );
      await w.click("//label[span[text()='Cash Tendered']]/input");
      await w.type('1000', 10);
      const before = await w.run('return window.__svBench.shown.length');
      await w.chord('s');
      const shown = await until(
        'the sale shown',
        async () => {
          const all = await w.run('return window.__svBench.shown');
          return all.slice(before).find((t) => t.error || /saved successfully|You earned/.test(t.text)) ?? null;
        },
        120_000,
      );
      if (shown.error) throw new Error(`sale failed: ${shown.text}`);
      sales.push(shown.ms);
      await until('the empty cart', () => w.find("//*[text()='Your cart is empty']"));
    }
    const web = webProcessOf(pid);
    if (web) memory = peakKiB(web);
  } finally {
    await closeWindow(w, pid);
  }
  const disk = DISK_LINE.exec(readFileSync(hostLog, 'utf8').slice(logFrom))?.[1] ?? 'no disk line';
  return { start, sales, memory, disk };
}

async function main() {
  requireTools(['Xvfb', 'WebKitWebDriver', 'sqlite3']);
  if (!existsSync(exe)) throw new Error(`${exe} is missing; build it first`);
  const scratch = mkdtempSync(join(tmpdir(), 'sv-bench-storage-'));
  const driver = await startDriver(scratch);
  const results = {};
  const loadBefore = loadavg()[0];
  try {
    for (const kind of ['fresh', 's3']) {
      const home = makeHome(scratch, kind, exe);
      await prepare(driver, home, kind);
      const size = statSync(home.database).size;
      const all = { start: [], sales: [], memory: [] };
      for (let r = 0; r < runs; r++) {
        const one = await oneRun(driver, home, join(scratch, 'host.log'));
        all.start.push(one.start);
        all.sales.push(...one.sales);
        all.memory.push(one.memory);
        console.log(
          `[bench] ${kind} run ${r + 1}: start ${one.start.toFixed(0)} ms, sales ${one.sales.map((x) => x.toFixed(0)).join(', ')} ms, web process peak ${(one.memory / 1024).toFixed(0)} MiB; ${one.disk}`,
        );
      }
      results[kind] = { size, ...all };
    }
  } finally {
    await driver.close();
    removeScratch(scratch);
  }
  const mib = (b) => (b / 1048576).toFixed(1);
  console.log('');
  console.log(
    `Load average ${loadBefore.toFixed(2)} before, ${loadavg()[0].toFixed(2)} after; ${runs} runs, ${salesPerRun} sales each.`,
  );
  console.log('| figure (median) | fresh | S3 | goal |');
  console.log('|---|---|---|---|');
  console.log(`| database file | ${mib(results.fresh.size)} MiB | ${mib(results.s3.size)} MiB | |`);
  console.log(
    `| start to sign-in screen | ${median(results.fresh.start).toFixed(0)} ms | ${median(results.s3.start).toFixed(0)} ms | ≤ 2000 ms at S3 |`,
  );
  const f = median(results.fresh.sales);
  const s = median(results.s3.sales);
  console.log(
    `| Ctrl+S to the bill shown (durable) | ${f.toFixed(0)} ms | ${s.toFixed(0)} ms (${(s / f).toFixed(2)}×) | ≤ 300 ms and ≤ 2× fresh |`,
  );
  console.log(
    `| web process peak memory (VmHWM) | ${(median(results.fresh.memory) / 1024).toFixed(0)} MiB | ${(median(results.s3.memory) / 1024).toFixed(0)} MiB | reported |`,
  );
}

await main();
