// The real desktop host under Xvfb, driven by WebKitWebDriver: a display, the driver, one user's
// home with a launcher that becomes the host, and a window session with the few steps a cashier
// takes (find, read, click, scan, type, Ctrl+S). Shared by the kill test and the storage benchmark.
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';

export const PINS = { owner: '1111', admin: '2222', cashier: '3333' };
const ENTER = '\uE007';
const CONTROL = '\uE009';
const SHIFT = '\uE008';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Fails (never skips) when a tool the window needs is missing. */
export function requireTools(tools) {
  for (const tool of tools) {
    try {
      execFileSync('which', [tool], { stdio: 'ignore' });
    } catch {
      throw new Error(`${tool} is not installed`);
    }
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
    s.on('error', reject);
  });
}

function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk.toString();
      if (text.includes('\n')) resolve({ display: `:${text.trim()}`, process: xvfb });
    });
    xvfb.on('error', reject);
    xvfb.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
}

export async function wd(base, method, path, body, timeoutMs = 90_000) {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const json = await response.json();
  return { status: response.status, value: json.value };
}

export async function until(what, probe, timeoutMs = 30_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe().catch(() => null);
    if (value !== null && value !== undefined && value !== false) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

/** Xvfb and the driver, for `root`; `close()` ends both. */
export async function startDriver(root) {
  const { display, process: xvfb } = await startXvfb();
  const port = await freePort();
  mkdirSync(join(root, 'run'), { recursive: true, mode: 0o700 });
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: root,
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CACHE_HOME: join(root, 'cache'),
    XDG_RUNTIME_DIR: join(root, 'run'),
    STORVANE_INITIAL_PINS: `${PINS.owner},${PINS.admin},${PINS.cashier}`,
    STORVANE_AUTOMATION: '1',
  };
  const logFile = join(root, 'host.log');
  const log = openSync(logFile, 'w');
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', log, log] });
  const base = `http://127.0.0.1:${port}`;
  await until('the driver', async () => (await wd(base, 'GET', '/status', undefined, 2000)).value.ready || null);
  const ended = (child) =>
    new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once('exit', () => resolve());
      child.kill('SIGTERM');
    });
  return {
    base,
    display,
    log: () => readFileSync(logFile, 'utf8'),
    close: async () => {
      await ended(driver);
      await ended(xvfb);
    },
  };
}

const quoted = (text) => `'${text.replace(/'/g, `'\\''`)}'`;

/** A user of the host: its own home and configuration; `launcher` starts the host and notes its pid. */
export function makeHome(parent, name, exe) {
  const dir = join(parent, name);
  const run = join(dir, 'run');
  mkdirSync(join(dir, 'bin'), { recursive: true });
  mkdirSync(run, { recursive: true, mode: 0o700 });
  const home = {
    dir,
    launcher: join(dir, 'storvane'),
    configDir: join(dir, 'config', 'com.storvane.pos'),
    database: join(dir, 'config', 'com.storvane.pos', 'storvane.sqlite'),
    pidFile: join(dir, 'host.pid'),
  };
  mkdirSync(home.configDir, { recursive: true });
  // Receipts go to an opener that does nothing.
  writeFileSync(join(dir, 'bin', 'xdg-open'), '#!/bin/sh\nexit 0\n');
  chmodSync(join(dir, 'bin', 'xdg-open'), 0o755);
  writeFileSync(
    home.launcher,
    [
      '#!/bin/sh',
      `export HOME=${quoted(dir)}`,
      `export XDG_CONFIG_HOME=${quoted(join(dir, 'config'))}`,
      `export XDG_DATA_HOME=${quoted(join(dir, 'data'))}`,
      `export XDG_CACHE_HOME=${quoted(join(dir, 'cache'))}`,
      `export XDG_RUNTIME_DIR=${quoted(run)}`,
      `export PATH=${quoted(join(dir, 'bin'))}:"$PATH"`,
      `echo $$ > ${quoted(home.pidFile)}`,
      `exec ${quoted(exe)} "$@"`,
      '',
    ].join('\n'),
  );
  chmodSync(home.launcher, 0o755);
  return home;
}

/** True while the process runs (a zombie has ended). */
export function running(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

const press = (key) => [
  { type: 'keyDown', value: key },
  { type: 'keyUp', value: key },
];

/** A window session whose browser is the launcher. */
export async function openWindow(base, binary) {
  const created = await wd(base, 'POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: [] } } },
  });
  if (created.status !== 200) throw new Error(`no session: ${JSON.stringify(created.value)}`);
  const path = `/session/${created.value.sessionId}`;
  const find = async (xpath) => {
    const r = await wd(base, 'POST', `${path}/element`, { using: 'xpath', value: xpath });
    if (r.status !== 200 || typeof r.value !== 'object' || r.value === null) return null;
    return Object.values(r.value)[0] ?? null;
  };
  const run = async (script, ...args) => {
    const r = await wd(base, 'POST', `${path}/execute/sync`, { script, args });
    if (r.status !== 200) throw new Error(`script failed: ${JSON.stringify(r.value)}`);
    return r.value;
  };
  const runAsync = async (script, ...args) => {
    const r = await wd(base, 'POST', `${path}/execute/async`, { script, args });
    if (r.status !== 200) throw new Error(`script failed: ${JSON.stringify(r.value)}`);
    return r.value;
  };
  const keys = async (steps) => {
    const r = await wd(base, 'POST', `${path}/actions`, { actions: [{ type: 'key', id: 'keyboard', actions: steps }] });
    if (r.status !== 200) throw new Error(`key actions failed: ${JSON.stringify(r.value)}`);
    await wd(base, 'DELETE', `${path}/actions`);
  };
  const text = async (xpath) => {
    const value = await run(
      'const n = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;' +
        'return n ? n.textContent : null;',
      xpath,
    );
    return typeof value === 'string' ? value : null;
  };
  return {
    path,
    find,
    text,
    run,
    runAsync,
    async click(xpath, timeoutMs) {
      const el = await until(xpath, () => find(xpath), timeoutMs);
      const r = await wd(base, 'POST', `${path}/element/${el}/click`, {});
      if (r.status !== 200) throw new Error(`click on ${xpath} failed: ${JSON.stringify(r.value)}`);
    },
    scan: (code) => keys([...press(SHIFT), ...Array.from(code).flatMap(press), ...press(ENTER)]),
    type: (t, pauseMs = 20) =>
      keys(Array.from(t).flatMap((c, i) => [...(i > 0 ? [{ type: 'pause', duration: pauseMs }] : []), ...press(c)])),
    enter: () => keys(press(ENTER)),
    chord: (key) => keys([{ type: 'keyDown', value: CONTROL }, ...press(key), { type: 'keyUp', value: CONTROL }]),
    close: async () => {
      await wd(base, 'DELETE', path, undefined, 30_000).catch(() => null);
    },
  };
}

export const SIGN_IN_TEXT = "//*[text()='Secure Authentication Portal']";

/** Waits for a first start to show the sign-in screen and write its new database to disk. */
export async function untilNewDatabase(w, home) {
  await until('the sign-in screen', () => w.text(SIGN_IN_TEXT), 120_000);
  await until(
    'the database file with its tables',
    async () =>
      existsSync(home.database) &&
      sqlite(home.database, "SELECT count(*) FROM sqlite_master WHERE name = 'bills'", { readonly: true }) === '1'
        ? true
        : null,
    60_000,
  );
}

/** build/bench/s3.sqlite (three busy years), generated once by the native tool. */
export function s3Image(root) {
  const file = join(root, 'build', 'bench', 's3.sqlite');
  if (!existsSync(file)) {
    mkdirSync(join(root, 'build', 'bench'), { recursive: true });
    execFileSync(join(root, 'build', 'native', 'tools', 'storvane-gen-s3'), [file], { stdio: 'inherit' });
  }
  return file;
}

export async function signIn(w, pin) {
  for (const d of pin) await w.click(`//button[text()='${d}']`);
  await w.click("//button[text()='SIGN IN']");
  await until(
    'the billing screen',
    async () => ((await w.text("//header[contains(@class,'topbar')]//h1")) === 'Billing' ? true : null),
    60_000,
  );
}

/** Records, in the page, every toast as it appears. */
export async function watchToasts(w) {
  await w.run(
    'window.__svToasts = [];' +
      "new MutationObserver(() => { for (const t of document.querySelectorAll('.toast')) {" +
      '  if (!t.__svSeen) { t.__svSeen = true; window.__svToasts.push({ text: t.textContent, error: t.classList.contains("toast-error"), at: performance.now() }); } } })' +
      '.observe(document.body, { childList: true, subtree: true, characterData: true });',
  );
}

/** EAN-13 with its check digit, from 12 digits. */
export function ean13(twelve) {
  const sum = Array.from(twelve).reduce((s, d, i) => s + Number(d) * (i % 2 ? 3 : 1), 0);
  return twelve + ((10 - (sum % 10)) % 10);
}

export function sqlite(file, sql, { readonly = false } = {}) {
  return execFileSync('sqlite3', [...(readonly ? ['-readonly'] : []), '-bail', '-separator', '|', file, sql], {
    encoding: 'utf8',
  }).trim();
}

/** Seeded generator (mulberry32): the same seed gives the same trials. */
export function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/**
 * Removes a scratch folder. A web process killed a moment ago may still be writing its shader
 * cache there; a folder left behind is reported, never a failure of the run.
 */
export function removeScratch(dir) {
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch (err) {
    console.warn(`[cleanup] ${dir} left behind: ${err.message}`);
  }
}
