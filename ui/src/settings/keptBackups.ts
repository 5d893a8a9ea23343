// Automatic backups in a browser, kept inside the site's storage: a wipe must not depend on a
// download the person may never keep. A list of small records (name, date, size) beside the
// images, so showing the list never reads a whole database; only the newest few are kept.
import { inTransaction, openIdb, requestResult, type IdbSchema } from '../data/idb';

export const KEPT_DB_NAME = 'storvane-backups';
export const KEPT_LIST_STORE = 'backups';
export const KEPT_IMAGE_STORE = 'images';
export const KEPT_BACKUP_LIMIT = 5;

export interface KeptBackup {
  name: string;
  /** When the copy was made, as an ISO time. */
  savedAt: string;
  size: number;
}

const KEPT_SCHEMA: IdbSchema = {
  name: KEPT_DB_NAME,
  version: 1,
  upgrade: (db) => {
    if (!db.objectStoreNames.contains(KEPT_LIST_STORE)) db.createObjectStore(KEPT_LIST_STORE, { keyPath: 'name' });
    if (!db.objectStoreNames.contains(KEPT_IMAGE_STORE)) db.createObjectStore(KEPT_IMAGE_STORE);
  },
};

const newestFirst = (a: KeptBackup, b: KeptBackup) =>
  b.savedAt.localeCompare(a.savedAt) || b.name.localeCompare(a.name);

async function withKept<T>(mode: IDBTransactionMode, work: (tx: IDBTransaction) => T): Promise<T> {
  const db = await openIdb(KEPT_SCHEMA);
  try {
    // Strict: a wipe follows once this resolves, so the copy must be on disk by then.
    return await inTransaction(db, [KEPT_LIST_STORE, KEPT_IMAGE_STORE], mode, work, { durability: 'strict' });
  } finally {
    db.close();
  }
}

/**
 * Stores the copy and drops the oldest beyond the newest five, in one transaction: resolves only
 * once it has completed, so the caller may go on to remove data.
 */
export async function keepBackup(name: string, image: Uint8Array, at: Date = new Date()): Promise<KeptBackup> {
  const entry: KeptBackup = { name, savedAt: at.toISOString(), size: image.length };
  await withKept('readwrite', (tx) => {
    const list = tx.objectStore(KEPT_LIST_STORE);
    const images = tx.objectStore(KEPT_IMAGE_STORE);
    list.put(entry);
    images.put(image, name);
    const all = list.getAll() as IDBRequest<KeptBackup[]>;
    all.onsuccess = () => {
      for (const old of all.result.sort(newestFirst).slice(KEPT_BACKUP_LIMIT)) {
        list.delete(old.name);
        images.delete(old.name);
      }
    };
  });
  return entry;
}

/** The kept copies, newest first. */
export async function listKeptBackups(): Promise<KeptBackup[]> {
  const all = await withKept('readonly', (tx) =>
    requestResult(tx.objectStore(KEPT_LIST_STORE).getAll() as IDBRequest<KeptBackup[]>),
  );
  return all.sort(newestFirst);
}

/** The bytes of a kept copy, or null when it is gone. */
export async function readKeptBackup(name: string): Promise<Uint8Array | null> {
  const request = await withKept('readonly', (tx) => tx.objectStore(KEPT_IMAGE_STORE).get(name) as IDBRequest<unknown>);
  const value = request.result;
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  return null;
}
