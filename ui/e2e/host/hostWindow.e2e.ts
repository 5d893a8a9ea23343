// The real desktop window under Xvfb, driven by WebKitWebDriver through the host's automation
// mode: the owner signs in, sees the dashboard, and logs out through the host's own Yes/No dialog
// (answered on the X display, as a person would). Skipped when the executable is missing or older
// than the interface build it should embed. STORVANE_HOST_EXE names another build of the host.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { receiptHtml } from '../../src/sales/printReceipt';

const EXE = process.env.STORVANE_HOST_EXE || fileURLToPath(new URL('../../../build/storvane', import.meta.url));
const WEB_INDEX = fileURLToPath(new URL('../../../build/web/index.html', import.meta.url));

function skipReason(): string | null {
  if (!existsSync(EXE)) return `${EXE} is missing`;
  if (statSync(EXE).mtimeMs < statSync(WEB_INDEX).mtimeMs) return `${EXE} is older than build/web`;
  for (const tool of ['Xvfb', 'WebKitWebDriver', 'xdotool']) {
    try {
      execFileSync('which', [tool], { stdio: 'ignore' });
    } catch {
      return `${tool} is not installed`;
    }
  }
  return null;
}

const reason = skipReason();
if (reason) console.warn(`[host e2e] skipped: ${reason}`);

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address() as { port: number };
      s.close(() => resolve(port));
    });
    s.on('error', reject);
  });
}

/** Starts Xvfb on a free display and answers its name (":N"). */
function startXvfb(): Promise<{ display: string; process: ChildProcess }> {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    let text = '';
    xvfb.stdio[3]?.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes('\n')) resolve({ display: `:${text.trim()}`, process: xvfb });
    });
    xvfb.on('error', reject);
    xvfb.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
}

async function wd(base: string, method: string, path: string, body?: unknown): Promise<{ status: number; value: unknown }> {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(60_000),
  });
  const json = (await response.json()) as { value: unknown };
  return { status: response.status, value: json.value };
}

const ELEMENT = 'element-6066-11e4-a52f-4d617ab4e6e2';

async function until<T>(what: string, probe: () => Promise<T | null>, timeoutMs = 30_000): Promise<T> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe().catch(() => null);
    if (value !== null) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

describe.skipIf(reason !== null)('the desktop window', () => {
  let root: string;
  let xvfb: ChildProcess;
  let driver: ChildProcess;
  let display: string;
  let base: string;

  beforeAll(async () => {
    root = mkdtempSync(join(tmpdir(), 'sv-host-e2e-'));
    ({ display, process: xvfb } = await startXvfb());
    const port = await freePort();
    const env: NodeJS.ProcessEnv = {
      ...process.env,
      DISPLAY: display,
      HOME: root,
      XDG_CONFIG_HOME: join(root, 'config'),
      XDG_DATA_HOME: join(root, 'data'),
      XDG_CACHE_HOME: join(root, 'cache'),
      XDG_RUNTIME_DIR: join(root, 'run'),
      STORVANE_INITIAL_PINS: '1111,2222,3333',
      STORVANE_AUTOMATION: '1',
    };
    mkdirSync(join(root, 'run'), { recursive: true, mode: 0o700 });
    // The desktop opener, replaced by one that keeps a copy of the print file it was given.
    mkdirSync(join(root, 'bin'));
    writeFileSync(join(root, 'bin', 'xdg-open'), `#!/bin/sh\ncp "$1" "${root}/printed.html"\nprintf '%s' "$1" > "${root}/printed-path"\n`);
    chmodSync(join(root, 'bin', 'xdg-open'), 0o755);
    env.PATH = `${join(root, 'bin')}:${process.env.PATH ?? ''}`;
    // The host's console (the interface's log) goes to the driver's output; kept for a failure.
    const log = openSync(join(root, 'host.log'), 'w');
    driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', log, log] });
    base = `http://127.0.0.1:${port}`;
    await until('the driver', async () => ((await wd(base, 'GET', '/status')).value as { ready?: boolean }).ready || null);
  }, 60_000);

  const ended = (child: ChildProcess | undefined) =>
    new Promise<void>((resolve) => {
      if (!child || child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once('exit', () => resolve());
      child.kill('SIGTERM');
    });

  afterAll(async () => {
    await ended(driver);
    await ended(xvfb);
    // The window's web process may still be writing its caches after the driver ends; a temporary
    // folder left behind is no failure of the journey.
    try {
      if (root) rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (err) {
      console.warn(`[host e2e] ${root} left behind: ${(err as Error).message}`);
    }
  });

  it('signs in as the owner, shows the dashboard, logs out through the host dialog', async () => {
    const created = await wd(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: EXE, args: [] } } },
    });
    expect(created.status).toBe(200);
    const id = (created.value as { sessionId: string }).sessionId;
    const s = `/session/${id}`;
    const find = async (xpath: string): Promise<string | null> => {
      const r = await wd(base, 'POST', `${s}/element`, { using: 'xpath', value: xpath });
      if (r.status !== 200 || typeof r.value !== 'object' || r.value === null) return null;
      const ref = r.value as Record<string, string>;
      return ref[ELEMENT] ?? Object.values(ref)[0] ?? null;
    };
    const text = async (xpath: string): Promise<string | null> => {
      const r = await wd(base, 'POST', `${s}/execute/sync`, {
        script:
          'const n = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;' +
          'return n ? n.textContent : null;',
        args: [xpath],
      });
      return typeof r.value === 'string' ? r.value : null;
    };
    const click = async (xpath: string) => {
      const el = await until(xpath, () => find(xpath));
      const r = await wd(base, 'POST', `${s}/element/${el}/click`, {});
      expect(r.status).toBe(200);
    };
    try {
      await until('the sign-in screen', () => text("//*[text()='Secure Authentication Portal']"), 60_000).catch(async (err) => {
        const page = await wd(base, 'POST', `${s}/execute/sync`, {
          script: 'return document.body.innerText.slice(0, 300) + " | host: " + !!window.__STORVANE_HOST__',
          args: [],
        });
        const hostLog = readFileSync(join(root, 'host.log'), 'utf8').slice(-1500);
        throw new Error(`${(err as Error).message}; page: ${String(page.value)}; log: ${hostLog}`);
      });
      for (const d of '1111') await click(`//button[text()='${d}']`);
      await click("//button[text()='SIGN IN']");
      const title = await until('the dashboard', async () => {
        const t = await text("//header[contains(@class,'topbar')]//h1");
        return t === 'Dashboard' ? t : null;
      });
      expect(title).toBe('Dashboard');
      expect((await wd(base, 'POST', `${s}/execute/sync`, { script: 'return location.hash', args: [] })).value).toBe('#/dashboard');

      // The click starts the host's modal dialog; the driver's click answers before it is closed.
      await click("//button[contains(@class,'user-button')]");
      const dialog = await until('the host dialog', async () => {
        try {
          return execFileSync('xdotool', ['search', '--name', '^Log Out$'], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }).trim().split('\n')[0] || null;
        } catch {
          return null;
        }
      });
      execFileSync('xdotool', ['windowfocus', '--sync', dialog], { env: { ...process.env, DISPLAY: display } });
      execFileSync('xdotool', ['key', 'Return'], { env: { ...process.env, DISPLAY: display } });
      await until('the sign-in screen after logging out', () => text("//*[text()='Secure Authentication Portal']"));
    } finally {
      await wd(base, 'DELETE', s).catch(() => undefined);
    }
  }, 180_000);

  it('a receipt sent through the print command reaches the opener neutralised, from the private print folder', async () => {
    const created = await wd(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: EXE, args: [] } } },
    });
    expect(created.status).toBe(200);
    const s = `/session/${(created.value as { sessionId: string }).sessionId}`;
    try {
      await until('the page', async () => {
        const r = await wd(base, 'POST', `${s}/execute/sync`, { script: 'return !!window.__STORVANE_HOST__', args: [] });
        return r.value === true ? true : null;
      }, 60_000);
      const html = receiptHtml(
        {
          bill_number: 'BILL-00007',
          customer_name: 'Asha <b>',
          net_amount: 212.4,
          items: [{ product_name: '<script>alert(1)</script>Tea', quantity: 2, selling_price: 100, discount: 10 }],
        },
        { name: 'Corner & Co', address: '12 <MG> Road', phone: '080' },
        new Date(2026, 11, 16, 10, 30),
      );
      const answer = await wd(base, 'POST', `${s}/execute/async`, {
        script:
          'const done = arguments[arguments.length - 1];' +
          "window.__STORVANE_HOST__.invoke('open_print_html', { html: arguments[0] }).then(() => done('ok'), (e) => done(String(e)));",
        args: [html],
      });
      expect(answer.value).toBe('ok');
      const printed = await until('the opener', async () => (existsSync(join(root, 'printed.html')) ? readFileSync(join(root, 'printed.html'), 'utf8') : null));
      // Every value arrives as text: no script, tag or markup from the bill survives.
      expect(printed).toContain('&lt;script&gt;alert(1)&lt;/script&gt;Tea');
      expect(printed).toContain('Asha &lt;b&gt;');
      expect(printed).toContain('CORNER &amp; CO');
      expect(printed).not.toContain('<script>alert');
      expect(printed).toContain('Net Total:');
      expect(printed).toContain('₹212');
      // The host adds its own print script and nothing else that runs.
      expect(printed.match(/<script>/g)?.length).toBe(1);
      expect(printed).toContain('window.print()');
      // The print file lived in the private per-user folder, not in shared /tmp.
      const path = readFileSync(join(root, 'printed-path'), 'utf8');
      expect(path.startsWith(join(root, 'run'))).toBe(true);
    } finally {
      await wd(base, 'DELETE', s).catch(() => undefined);
    }
  }, 180_000);
});
