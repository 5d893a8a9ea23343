// Reads the database image the page saved to IndexedDB and queries it with the sqlite3 program.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';

type CloseHook = typeof globalThis & { __storvaneBeforeClose?: () => Promise<void> };

/** Waits for every pending save (the hook the host calls before closing), then reads the record. */
export async function savedImage(page: Page): Promise<Buffer> {
  await page.evaluate(() => (globalThis as CloseHook).__storvaneBeforeClose?.());
  const base64 = await page.evaluate(async () => {
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const open = indexedDB.open('Storvane_V2', 1);
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error ?? new Error('IndexedDB could not be opened'));
    });
    const value = await new Promise<unknown>((resolve, reject) => {
      const get = db.transaction('persistence', 'readonly').objectStore('persistence').get('sqlite_binary');
      get.onsuccess = () => resolve(get.result);
      get.onerror = () => reject(get.error ?? new Error('the database image could not be read'));
    });
    db.close();
    if (!(value instanceof Uint8Array)) return null;
    let text = '';
    for (let i = 0; i < value.length; i += 0x8000) text += String.fromCharCode(...value.subarray(i, i + 0x8000));
    return btoa(text);
  });
  if (base64 === null) throw new Error('IndexedDB holds no database image');
  return Buffer.from(base64, 'base64');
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

/** Replaces the image the page keeps in IndexedDB; the page's next start opens it. */
export async function storeImage(page: Page, image: Buffer): Promise<void> {
  await page.evaluate(() => (globalThis as CloseHook).__storvaneBeforeClose?.());
  await page.evaluate(async (base64) => {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const open = indexedDB.open('Storvane_V2', 1);
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error ?? new Error('IndexedDB could not be opened'));
    });
    await new Promise<void>((resolve, reject) => {
      const tx = db.transaction('persistence', 'readwrite');
      tx.objectStore('persistence').put(bytes, 'sqlite_binary');
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error ?? new Error('the database image could not be written'));
    });
    db.close();
  }, image.toString('base64'));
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
