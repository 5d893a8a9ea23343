// The three places a database image is kept: the disk file (through the host), the web view's
// IndexedDB and, for small images, a Base64 copy in key-value storage.
import { configFileExists, readConfigFile, writeConfigFile } from '../platform/hostFiles';
import { base64ToBytes, bytesToBase64 } from '../platform/base64';
import { withIdb, type IdbSchema } from './idb';

export const DISK_FILE = 'storvane.sqlite';
export const IDB_NAME = 'Storvane_V2';
export const IDB_VERSION = 1;
export const IDB_STORE = 'persistence';
export const IDB_KEY = 'sqlite_binary';
export const KV_KEY = 'storvane_db';
/** Images of this size or larger get no key-value copy. */
export const KV_LIMIT = 2 * 1024 * 1024;

// ---- disk file (host only)

export function readDiskImage(): Promise<Uint8Array> {
  return readConfigFile(DISK_FILE);
}

export function writeDiskImage(image: Uint8Array): Promise<void> {
  return writeConfigFile(DISK_FILE, image);
}

/** Keeps an unreadable disk image beside the database file; answers the name used. */
export async function setAsideDiskImage(image: Uint8Array, stamp: string): Promise<string> {
  let name = `storvane.corrupt-${stamp}.sqlite`;
  for (let n = 2; await configFileExists(name); n++) name = `storvane.corrupt-${stamp}-${n}.sqlite`;
  await writeConfigFile(name, image);
  return name;
}

// ---- IndexedDB: opened afresh for every read or write

export const IDB_SCHEMA: IdbSchema = {
  name: IDB_NAME,
  version: IDB_VERSION,
  upgrade: (db) => {
    if (!db.objectStoreNames.contains(IDB_STORE)) db.createObjectStore(IDB_STORE);
  },
};

// A write counts as done only when its transaction has completed.
async function inIdb<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const request = await withIdb(IDB_SCHEMA, IDB_STORE, mode, (tx) => work(tx.objectStore(IDB_STORE)));
  return request.result;
}

export function readIdbRecord(key: string = IDB_KEY): Promise<unknown> {
  return inIdb('readonly', (store) => store.get(key));
}

export async function writeIdbRecord(key: string, value: unknown): Promise<void> {
  await inIdb('readwrite', (store) => store.put(value, key));
}

export async function idbKeys(): Promise<string[]> {
  const keys = await inIdb('readonly', (store) => store.getAllKeys());
  return keys.map(String);
}

/** A stored record as image bytes, or null when it is not a byte array of any kind. */
export function recordBytes(value: unknown): Uint8Array | null {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (Array.isArray(value) && value.every((v) => Number.isInteger(v) && v >= 0 && v < 256)) {
    return Uint8Array.from(value as number[]);
  }
  return null;
}

/** Keeps an unreadable record (or key-value text) in IndexedDB under a dated key; answers the key. */
export async function setAsideInIdb(prefix: string, value: unknown, stamp: string): Promise<string> {
  const taken = new Set(await idbKeys());
  let key = `${prefix}.corrupt-${stamp}`;
  for (let n = 2; taken.has(key); n++) key = `${prefix}.corrupt-${stamp}-${n}`;
  await writeIdbRecord(key, value);
  return key;
}

// ---- key-value copy

export function readKeyValueCopy(): string | null {
  return localStorage.getItem(KV_KEY);
}

export function removeKeyValueCopy(): void {
  localStorage.removeItem(KV_KEY);
}

export function writeKeyValueCopy(image: Uint8Array): void {
  localStorage.setItem(KV_KEY, bytesToBase64(image));
}

export function decodeKeyValueCopy(text: string): Uint8Array {
  return base64ToBytes(text);
}

/** Local time as YYYYMMDD-HHMMSS, for the names of set-aside copies. */
export function dateStamp(at: Date = new Date()): string {
  const p = (n: number) => String(n).padStart(2, '0');
  return (
    `${at.getFullYear()}${p(at.getMonth() + 1)}${p(at.getDate())}-` +
    `${p(at.getHours())}${p(at.getMinutes())}${p(at.getSeconds())}`
  );
}
