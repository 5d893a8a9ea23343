// A small WebDriver client for the desktop window: Xvfb, the driver's JSON calls, and one window
// session with the few things a journey does in it (find, read, click, keys, scripts).
import { spawn, type ChildProcess } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { createServer } from 'node:net';

export const ELEMENT = 'element-6066-11e4-a52f-4d617ab4e6e2';
export const ENTER = '\uE007';
export const CONTROL = '\uE009';
export const SHIFT = '\uE008';

export function freePort(): Promise<number> {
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
export function startXvfb(): Promise<{ display: string; process: ChildProcess }> {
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

export async function wd(
  base: string,
  method: string,
  path: string,
  body?: unknown,
): Promise<{ status: number; value: unknown }> {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(60_000),
  });
  const json = (await response.json()) as { value: unknown };
  return { status: response.status, value: json.value };
}

export async function until<T>(what: string, probe: () => Promise<T | null>, timeoutMs = 30_000): Promise<T> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe().catch(() => null);
    if (value !== null) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

type KeyStep = { type: 'keyDown' | 'keyUp'; value: string } | { type: 'pause'; duration: number };

const press = (key: string): KeyStep[] => [
  { type: 'keyDown', value: key },
  { type: 'keyUp', value: key },
];

export interface WindowSession {
  /** "/session/{id}", for calls the helpers do not cover. */
  readonly path: string;
  find(xpath: string): Promise<string | null>;
  /** The text of the first node the XPath names, or null when there is none. */
  text(xpath: string): Promise<string | null>;
  /** Waits for the element, then clicks it as a pointer would. */
  click(xpath: string): Promise<void>;
  /** Waits for the field, empties it and types `text` into it, key by key. */
  fill(xpath: string, text: string): Promise<void>;
  /**
   * Gives a file field the file at `file`. The driver answers the web view's own file-chooser
   * request with it: a session under automation never shows the chooser dialog itself.
   */
  upload(xpath: string, file: string): Promise<void>;
  run(script: string, ...args: unknown[]): Promise<unknown>;
  /** Runs a script whose last argument is its callback; answers what it was called with. */
  runAsync(script: string, ...args: unknown[]): Promise<unknown>;
  /** A scanner: every key of the code in one actions call, no pause between them, then Enter. */
  scan(code: string): Promise<void>;
  /** A person typing into whatever has the focus: a pause between keys well above a scanner's. */
  type(text: string, pauseMs?: number): Promise<void>;
  /** A key with Control held, e.g. chord('s') for Ctrl+S. */
  chord(key: string): Promise<void>;
  /** Writes what the window shows to a PNG file. */
  screenshot(file: string): Promise<void>;
  close(): Promise<void>;
}

/** Opens a session whose browser is the given executable (the host, or a script that starts it). */
export async function openWindow(base: string, binary: string): Promise<WindowSession> {
  const created = await wd(base, 'POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: [] } } },
  });
  if (created.status !== 200) throw new Error(`no session: ${JSON.stringify(created.value)}`);
  const path = `/session/${(created.value as { sessionId: string }).sessionId}`;

  const find = async (xpath: string): Promise<string | null> => {
    const r = await wd(base, 'POST', `${path}/element`, { using: 'xpath', value: xpath });
    if (r.status !== 200 || typeof r.value !== 'object' || r.value === null) return null;
    const ref = r.value as Record<string, string>;
    return ref[ELEMENT] ?? Object.values(ref)[0] ?? null;
  };
  const run = async (script: string, ...args: unknown[]): Promise<unknown> => {
    const r = await wd(base, 'POST', `${path}/execute/sync`, { script, args });
    if (r.status !== 200) throw new Error(`script failed: ${JSON.stringify(r.value)}`);
    return r.value;
  };
  const keys = async (steps: KeyStep[]): Promise<void> => {
    const r = await wd(base, 'POST', `${path}/actions`, { actions: [{ type: 'key', id: 'keyboard', actions: steps }] });
    if (r.status !== 200) throw new Error(`key actions failed: ${JSON.stringify(r.value)}`);
    await wd(base, 'DELETE', `${path}/actions`);
  };

  return {
    path,
    find,
    async text(xpath) {
      const value = await run(
        'const n = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;' +
          'return n ? n.textContent : null;',
        xpath,
      );
      return typeof value === 'string' ? value : null;
    },
    async click(xpath) {
      const el = await until(xpath, () => find(xpath));
      const r = await wd(base, 'POST', `${path}/element/${el}/click`, {});
      if (r.status !== 200) throw new Error(`click on ${xpath} failed: ${JSON.stringify(r.value)}`);
    },
    async fill(xpath, text) {
      const el = await until(xpath, () => find(xpath));
      const cleared = await wd(base, 'POST', `${path}/element/${el}/clear`, {});
      if (cleared.status !== 200) throw new Error(`clearing ${xpath} failed: ${JSON.stringify(cleared.value)}`);
      const typed = await wd(base, 'POST', `${path}/element/${el}/value`, { text });
      if (typed.status !== 200) throw new Error(`typing into ${xpath} failed: ${JSON.stringify(typed.value)}`);
    },
    async upload(xpath, file) {
      const el = await until(xpath, () => find(xpath));
      const sent = await wd(base, 'POST', `${path}/element/${el}/value`, { text: file });
      if (sent.status !== 200) throw new Error(`choosing ${file} in ${xpath} failed: ${JSON.stringify(sent.value)}`);
    },
    run,
    async runAsync(script, ...args) {
      const r = await wd(base, 'POST', `${path}/execute/async`, { script, args });
      if (r.status !== 200) throw new Error(`script failed: ${JSON.stringify(r.value)}`);
      return r.value;
    },
    // The first key of an actions call reaches the page a few hundred milliseconds after the call
    // starts, the rest within milliseconds: a Shift press (which no scanner code contains, and the
    // till ignores) takes that delay, so the code itself arrives as one burst.
    scan: (code) => keys([...press(SHIFT), ...Array.from(code).flatMap(press), ...press(ENTER)]),
    type: (text, pauseMs = 90) =>
      keys(
        Array.from(text).flatMap((c, i) => [
          ...(i > 0 ? [{ type: 'pause' as const, duration: pauseMs }] : []),
          ...press(c),
        ]),
      ),
    chord: (key) => keys([{ type: 'keyDown', value: CONTROL }, ...press(key), { type: 'keyUp', value: CONTROL }]),
    async screenshot(file) {
      const r = await wd(base, 'GET', `${path}/screenshot`);
      if (r.status !== 200 || typeof r.value !== 'string') throw new Error(`no screenshot: ${JSON.stringify(r.value)}`);
      writeFileSync(file, Buffer.from(r.value, 'base64'));
    },
    async close() {
      await wd(base, 'DELETE', path).catch(() => undefined);
    },
  };
}
