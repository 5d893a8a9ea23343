// Reads the database the page saved to IndexedDB and queries it with the sqlite3 program.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { LOG_DB_NAME, rebuild, type Pointer } from '../src/data/pageLog';

type CloseHook = typeof globalThis & { __storvaneBeforeClose?: () => Promise<void> };

interface StoredLog {
  pointer: Pointer | null;
  chunks: string[];
  keys: IDBValidKey[];
  values: Array<{ batch?: string; basedOn?: [number, number] | null; savedAt: number }>;
  binary: string | null;
}

/**
 * Waits for every pending save (the hook the host calls before closing), then rebuilds the
 * database the page keeps in IndexedDB: the page log's image plus its batches, as the next start
 * would, else the whole-image record.
 */
export async function savedImage(page: Page): Promise<Buffer> {
  await page.evaluate(() => (globalThis as CloseHook).__storvaneBeforeClose?.());
  const stored: StoredLog = await page.evaluate(
    async ([logName]) => {
      const toBase64 = (value: unknown): string | null => {
        if (!(value instanceof Uint8Array)) return null;
        let text = '';
        for (let i = 0; i < value.length; i += 0x8000) text += String.fromCharCode(...value.subarray(i, i + 0x8000));
        return btoa(text);
      };
      const open = (name: string) =>
        new Promise<IDBDatabase>((resolve, reject) => {
          const request = indexedDB.open(name);
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
        });
      const read = <T>(db: IDBDatabase, store: string, get: (s: IDBObjectStore) => IDBRequest<T>) =>
        new Promise<T>((resolve, reject) => {
          const request = get(db.transaction(store, 'readonly').objectStore(store));
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
        });
      const out: StoredLog = { pointer: null, chunks: [], keys: [], values: [], binary: null };
      // Opening a database that does not exist would create it empty, without its stores.
      const present = new Set((await indexedDB.databases()).map((d) => d.name));
      if (!present.has('Storvane_V2')) return out;
      const main = await open('Storvane_V2');
      if (main.objectStoreNames.contains('persistence'))
        out.binary = toBase64(await read(main, 'persistence', (s) => s.get('sqlite_binary')));
      main.close();
      if (!present.has(logName)) return out;
      const log = await open(logName);
      if (log.objectStoreNames.contains('meta')) {
        out.pointer =
          (await read<Pointer | undefined>(log, 'meta', (s) => s.get('pointer') as IDBRequest<Pointer | undefined>)) ??
          null;
        if (out.pointer) {
          const p = out.pointer;
          const chunks = await read(log, 'chunks', (s) =>
            s.getAll(IDBKeyRange.bound([p.snapshot, 0], [p.snapshot, p.chunks - 1])),
          );
          out.chunks = chunks.map((c) => toBase64(c) ?? '');
          out.keys = await read(log, 'log', (s) => s.getAllKeys());
          const values = await read(log, 'log', (s) => s.getAll());
          out.values = values.map((v: { batch?: Uint8Array; basedOn?: [number, number] | null; savedAt: number }) => ({
            batch: v.batch ? (toBase64(v.batch) ?? undefined) : undefined,
            basedOn: v.basedOn,
            savedAt: v.savedAt,
          }));
        }
      }
      log.close();
      return out;
    },
    [LOG_DB_NAME],
  );
  if (stored.pointer) {
    const image = Buffer.concat(stored.chunks.map((c) => Buffer.from(c, 'base64')));
    const values = stored.values.map((v) => ({
      ...v,
      batch: v.batch === undefined ? undefined : new Uint8Array(Buffer.from(v.batch, 'base64')),
    }));
    return Buffer.from(rebuild(stored.pointer, new Uint8Array(image), stored.keys, values).image);
  }
  if (stored.binary === null) throw new Error('IndexedDB holds no database image');
  return Buffer.from(stored.binary, 'base64');
}

/** Runs one query on the image; rows come back as lines of '|'-separated values. */
export function queryImage(image: Buffer, sql: string): string {
  const dir = mkdtempSync(join(tmpdir(), 'storvane-image-'));
  try {
    const file = join(dir, 'image.sqlite');
    writeFileSync(file, image);
    return execFileSync('sqlite3', ['-readonly', file, sql], { encoding: 'utf8' }).trim();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Waits until the saved image holds a setting's value: a reload before that would lose it. */
export async function waitForSavedSetting(page: Page, key: string, value: string, timeoutMs = 15_000): Promise<void> {
  const sql = `SELECT value FROM settings WHERE key = '${key.replace(/'/g, "''")}'`;
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (queryImage(await savedImage(page), sql) === value) return;
    if (Date.now() > deadline) throw new Error(`the saved image never held ${key} = ${value}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** Replaces the database the page keeps in IndexedDB (its page log goes); the next start opens it. */
export async function storeImage(page: Page, image: Buffer): Promise<void> {
  await page.evaluate(() => (globalThis as CloseHook).__storvaneBeforeClose?.());
  await page.evaluate(
    async ([base64, logName]) => {
      await new Promise<void>((resolve, reject) => {
        const request = indexedDB.deleteDatabase(logName);
        request.onsuccess = () => resolve();
        request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
        request.onblocked = () => reject(new Error(`${logName} is still open`));
      });
      const text = atob(base64);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      const db = await new Promise<IDBDatabase>((resolve, reject) => {
        const open = indexedDB.open('Storvane_V2', 1);
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error ?? new Error('IndexedDB request failed'));
      });
      await new Promise<void>((resolve, reject) => {
        const tx = db.transaction('persistence', 'readwrite');
        tx.objectStore('persistence').put(bytes, 'sqlite_binary');
        tx.oncomplete = () => resolve();
        tx.onerror = () => reject(tx.error ?? new Error('IndexedDB write failed'));
      });
      db.close();
    },
    [image.toString('base64'), LOG_DB_NAME],
  );
}

/** The image with a script applied by the sqlite3 program. */
export function changedImage(image: Buffer, sql: string): Buffer {
  const dir = mkdtempSync(join(tmpdir(), 'storvane-image-'));
  try {
    const file = join(dir, 'image.sqlite');
    writeFileSync(file, image);
    execFileSync('sqlite3', [file], { input: sql, encoding: 'utf8' });
    return readFileSync(file);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
