// Shared by the unit tests: the real core module under Node, a fake host bridge, synthetic
// database images and a log recorder.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { expect, vi } from 'vitest';
import type { CoreFactory, InitialPinVerifiers } from '../src/data/core';
import type { StorvaneHost } from '../src/platform/host';
import { applyBatches, parseBatch } from '../src/data/pageBatch';

// STORVANE_CORE_DIR points the tests at another build of the module (a folder ending in '/').
// Read when the module is first needed, so a test file can set it before.
const coreDir = () =>
  process.env.STORVANE_CORE_DIR ?? fileURLToPath(new URL('../../build/wasm/core/', import.meta.url));

type Cache = { factory?: CoreFactory; wasm?: Uint8Array };
const cache = globalThis as typeof globalThis & { __svTestCore?: Cache };
const core = (cache.__svTestCore ??= {});

function nodeCore(): { factory: CoreFactory; wasm: Uint8Array } {
  core.factory ??= createRequire(import.meta.url)(`${coreDir()}storvane-core.js`) as CoreFactory;
  core.wasm ??= new Uint8Array(readFileSync(`${coreDir()}storvane-core.wasm`));
  return { factory: core.factory, wasm: core.wasm };
}

// Each instance hooks process-wide error events under Node; tests make many instances.
function withoutProcessHooks(factory: CoreFactory): CoreFactory {
  return async (args) => {
    const exceptions = new Set(process.listeners('uncaughtException'));
    const rejections = new Set(process.listeners('unhandledRejection'));
    try {
      return await factory(args);
    } finally {
      for (const l of process.listeners('uncaughtException')) {
        if (!exceptions.has(l)) process.removeListener('uncaughtException', l);
      }
      for (const l of process.listeners('unhandledRejection')) {
        if (!rejections.has(l)) process.removeListener('unhandledRejection', l);
      }
    }
  };
}

/** Fresh application modules over a fresh core instance; with a host bridge when one is given. */
// Data layers loaded by tests, so a test's background saves can finish (and log) before the next
// test restores the console.
const loadedDataLayers: Array<{ settleSaves(): Promise<void> }> = [];

/** Waits for the saves every loaded data layer still has running. */
export async function settleLoadedApps(): Promise<void> {
  for (const layer of loadedDataLayers.splice(0)) await layer.settleSaves().catch(() => undefined);
}

export async function loadApp(host?: FakeHost) {
  if (host) {
    (globalThis as { __STORVANE_HOST__?: StorvaneHost }).__STORVANE_HOST__ = host;
    vi.stubGlobal('fetch', (url: string, init?: RequestInit) => host.fetch(url, init));
  }
  vi.resetModules();
  const coreModule = await import('../src/data/core');
  const { factory, wasm } = nodeCore();
  coreModule.configureCoreLoader(withoutProcessHooks(factory), { wasmBinary: wasm });
  const database = await import('../src/data/database');
  loadedDataLayers.push(database);
  const persistence = await import('../src/data/persistence');
  return { core: coreModule, database, persistence, mod: await coreModule.loadCore() };
}

/** IndexedDB holding a database whose store_address is `city`, saved at `at`. */
export async function browserCopy(city: string, at: Date): Promise<void> {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(at);
  const app = await loadApp();
  await app.database.initDatabase(PINS);
  await app.core.callCore('setSetting', 'store_address', city);
  expect(await app.database.saveDatabaseDurably()).toBe(true);
  await app.database.settleSaves();
  vi.useRealTimers();
}

export async function address(app: Awaited<ReturnType<typeof loadApp>>): Promise<string | undefined> {
  const rows = await app.core.callCore('getSettings');
  return rows.find((r) => r.key === 'store_address')?.value ?? undefined;
}

/** Placeholder verifiers: opening a database needs all three, their content is the core's business. */
export const PINS: InitialPinVerifiers = {
  owner: 'owner-verifier',
  admin: 'admin-verifier',
  cashier: 'cashier-verifier',
};

/**
 * Disk and dialogs of a desktop host, in memory, with its scheme's database endpoints; writes to
 * the named files can be made to fail, and the database file can be made unreadable.
 */
export class FakeHost implements StorvaneHost {
  files = new Map<string, Uint8Array>();
  failWrites = new Set<string>();
  calls: string[] = [];
  /** Set: GET /__db/image answers 500 with this text (the file exists but cannot be read). */
  unreadable: string | null = null;
  failPages = false;
  /** What reached storvane.sqlite through the scheme, in order: 'pages' or 'image'. */
  diskWrites: Array<'pages' | 'image'> = [];
  /** Set: the host kept a damaged file under this name at start (told with the image's 404). */
  setAside: string | null = null;
  /** The token the last read of the image handed out; as in the host, writes must carry it. */
  writer: string | null = null;
  private reads = 0;

  /** A new writer token, as each read of the image (scheme or mapped) hands out. */
  issueWriter(): string {
    this.writer = `writer-${++this.reads}`;
    return this.writer;
  }

  async fetch(url: string, init: RequestInit = {}): Promise<Response> {
    const method = init.method ?? 'GET';
    this.calls.push(`${method} ${url}`);
    const body: Uint8Array | null = init.body instanceof Uint8Array ? (init.body as Uint8Array) : null;
    const file = this.files.get('storvane.sqlite');
    const fail = (status: number, error: string) => new Response(JSON.stringify({ ok: false, error }), { status });
    if (url === '/__db/image' && method === 'GET') {
      const headers: Record<string, string> = { 'X-Storvane-Writer': this.issueWriter() };
      if (this.unreadable !== null) return new Response(this.unreadable, { status: 500, headers });
      if (file) return new Response(file.slice(), { status: 200, headers });
      if (this.setAside) headers['X-Storvane-Set-Aside'] = this.setAside;
      return new Response('', { status: 404, headers });
    }
    if (method === 'POST' && (url === '/__db/image' || url === '/__db/pages')) {
      const token = new Headers(init.headers).get('X-Storvane-Writer');
      if (this.writer === null || token !== this.writer) return fail(403, 'Another page holds the database file');
    }
    if (url === '/__db/image' && method === 'POST' && body) {
      if (this.failWrites.has('storvane.sqlite')) return fail(500, 'Read-only file system: storvane.sqlite');
      this.setAside = null;
      this.files.set('storvane.sqlite', body.slice());
      this.diskWrites.push('image');
      return new Response('{"ok":true}', { status: 200 });
    }
    if (url === '/__db/pages' && method === 'POST' && body) {
      if (this.failPages || this.failWrites.has('storvane.sqlite')) return fail(500, 'disk I/O error');
      if (!file) return fail(409, 'no database file');
      try {
        this.files.set('storvane.sqlite', applyBatches(file, [parseBatch(body)]));
      } catch (err) {
        return fail(409, err instanceof Error ? err.message : String(err));
      }
      this.diskWrites.push('pages');
      return new Response('{"ok":true}', { status: 200 });
    }
    return new Response('not found', { status: 404 });
  }

  async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push(command);
    const path = String(args.path);
    if (args.base !== undefined && args.base !== 'config')
      throw new Error(`unexpected base ${JSON.stringify(args.base)}`);
    switch (command) {
      case 'fs_read_file': {
        const bytes = this.files.get(path);
        if (!bytes) throw new Error(`No such file: ${path}`);
        return Buffer.from(bytes).toString('base64');
      }
      case 'fs_write_file':
        if (this.failWrites.has(path)) throw new Error(`Read-only file system: ${path}`);
        this.files.set(path, new Uint8Array(Buffer.from(String(args.data), 'base64')));
        return null;
      case 'fs_exists':
        return this.files.has(path);
      default:
        throw new Error(`Command ${command} not allowed`);
    }
  }

  namesLike(pattern: RegExp): string[] {
    return [...this.files.keys()].filter((name) => pattern.test(name));
  }
}

/**
 * A valid one-page SQLite database with no tables, told apart by its user_version, which nothing
 * in the schema or the migrations touches.
 */
export function sqliteImage(marker: number): Uint8Array {
  const page = new Uint8Array(4096);
  const view = new DataView(page.buffer);
  page.set(new TextEncoder().encode('SQLite format 3\0'), 0);
  view.setUint16(16, 4096); // page size
  page[18] = 1; // write and read format versions
  page[19] = 1;
  page[21] = 64; // payload fractions
  page[22] = 32;
  page[23] = 32;
  view.setUint32(24, 1); // change counter
  view.setUint32(28, 1); // size in pages
  view.setUint32(44, 4); // schema format
  view.setUint32(56, 1); // UTF-8
  view.setUint32(60, marker); // user_version
  view.setUint32(92, 1); // version-valid-for = change counter
  view.setUint32(96, 3049001);
  page[100] = 0x0d; // empty leaf table b-tree for the schema table
  view.setUint16(105, 4096);
  return page;
}

export function userVersion(image: Uint8Array): number {
  return new DataView(image.buffer, image.byteOffset, image.byteLength).getUint32(60);
}

export const garbage = (text: string) => new TextEncoder().encode(text.repeat(200));

export interface LogLine {
  level: 'info' | 'warn' | 'error';
  text: string;
}

/** Records console output as lines of text (the first argument, the rest joined after a blank). */
export function recordLog(): LogLine[] {
  const lines: LogLine[] = [];
  for (const level of ['info', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      lines.push({ level, text: args.map((a) => (a instanceof Error ? a.message : String(a))).join(' ') });
    });
  }
  return lines;
}

export const texts = (lines: LogLine[], level?: LogLine['level']) =>
  lines.filter((l) => !level || l.level === level).map((l) => l.text);

export function bytesOf(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  throw new Error(`not a byte array: ${Object.prototype.toString.call(value)}`);
}
