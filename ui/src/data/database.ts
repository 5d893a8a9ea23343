// Opening the database from the first store that holds a readable image, and saving the whole
// image to every store after each change.
import { isHostPresent } from '../platform/host';
import {
  exportImage,
  loadCore,
  onSaveRequested,
  openImage,
  openNew,
  type CoreModule,
  type InitialPinVerifiers,
} from './core';
import * as stores from './persistence';

const hostPresent = isHostPresent();

let core: CoreModule | null = null;
let saving = false;
let saveAgain = false;
let durableWaiters: Array<(primaryWritten: boolean) => void> = [];
const idleWaiters: Array<() => void> = [];

// A store whose unreadable image could not be set aside is left untouched for this session, so
// the fresh database never writes over the only copy.
const held = { disk: false, idb: false, kv: false };
type StoreName = keyof typeof held;

export type OpenSource = 'disk' | 'indexeddb' | 'localstorage' | 'fresh' | 'new';

const SQLITE_MAGIC = 'SQLite format 3\0';

/** Cheap check before handing bytes to the engine: an empty or foreign file is not an image. */
export function isSqliteImage(bytes: Uint8Array): boolean {
  if (bytes.length < 512) return false;
  for (let i = 0; i < SQLITE_MAGIC.length; i++) if (bytes[i] !== SQLITE_MAGIC.charCodeAt(i)) return false;
  return true;
}

async function setAside(store: StoreName, keep: () => Promise<string>): Promise<void> {
  try {
    const name = await keep();
    console.warn(`[DB] Unreadable image kept as ${name}`);
  } catch (err) {
    held[store] = true;
    console.error('[DB] Unreadable image could not be set aside; its store is left as it is:', err);
  }
}

/**
 * Opens the database from the disk file (host), else IndexedDB, else the key-value copy; an image
 * that cannot be opened is set aside and the next store is tried. Requests no save.
 */
export async function openFromStores(pins: InitialPinVerifiers): Promise<OpenSource> {
  await loadCore();
  let foundImage = false;
  let lastError: unknown = null;

  const tryOpen = async (image: Uint8Array): Promise<boolean> => {
    foundImage = true;
    try {
      if (!isSqliteImage(image)) throw new Error('file is not a database');
      await openImage(image, pins);
      return true;
    } catch (err) {
      lastError = err;
      console.error('[DB] Stored image could not be opened:', err);
      return false;
    }
  };

  if (hostPresent) {
    let disk: Uint8Array | null = null;
    try {
      disk = await stores.readDiskImage();
      console.info('[DB] Loaded from disk');
    } catch {
      console.info('[DB] Disk not found or inaccessible, trying localStorage fallbacks');
    }
    if (disk) {
      if (await tryOpen(disk)) return 'disk';
      const bad = disk;
      await setAside('disk', () => stores.setAsideDiskImage(bad, stores.dateStamp()));
    }
  }

  let record: unknown;
  try {
    record = await stores.readIdbRecord();
  } catch {
    record = null; // an unavailable IndexedDB counts as an empty record
  }
  if (record !== null && record !== undefined) {
    console.info('[DB] Loaded from IndexedDB');
    const bytes = stores.recordBytes(record);
    if (bytes && (await tryOpen(bytes))) return 'indexeddb';
    if (!bytes) {
      foundImage = true;
      lastError = new Error('the stored record is not a byte array');
    }
    const bad = record;
    await setAside('idb', () => stores.setAsideInIdb(stores.IDB_KEY, bad, stores.dateStamp()));
  }

  let text: string | null;
  try {
    text = stores.readKeyValueCopy();
  } catch {
    text = null; // key-value storage unavailable
  }
  if (text !== null) {
    let bytes: Uint8Array | null = null;
    try {
      bytes = stores.decodeKeyValueCopy(text);
    } catch (err) {
      console.error('[DB] localStorage migration failed:', err);
    }
    if (bytes) {
      console.info('[DB] Migrated from localStorage');
      if (await tryOpen(bytes)) {
        if (!held.idb) {
          try {
            await stores.writeIdbRecord(stores.IDB_KEY, bytes);
            stores.removeKeyValueCopy();
          } catch (err) {
            console.error('[DB] localStorage migration failed:', err);
          }
        }
        return 'localstorage';
      }
    }
    const bad = text;
    await setAside('kv', () => stores.setAsideInIdb(stores.KV_KEY, bad, stores.dateStamp()));
  }

  if (foundImage) {
    console.error('Database load failed, starting fresh', lastError);
    await openNew(false, pins);
    return 'fresh';
  }
  await openNew(true, pins);
  return 'new';
}

/** Opens the database (see openFromStores) and requests the first save, which reaches every store. */
export async function initDatabase(pins: InitialPinVerifiers): Promise<OpenSource> {
  const mod = await loadCore();
  const source = await openFromStores(pins);
  core = mod;
  void saveDatabase();
  return source;
}

/**
 * Writes one image to every store that takes it; a failing store is logged and the rest are still
 * written. Answers whether the primary store (disk in the host, else IndexedDB) took the image.
 */
export async function writeStores(image: Uint8Array): Promise<boolean> {
  let diskWritten = false;
  let idbWritten = false;
  if (hostPresent && !held.disk) {
    try {
      await stores.writeDiskImage(image);
      console.info('[DB] Saved to disk');
      diskWritten = true;
    } catch (err) {
      console.error('[DB] Disk save failed:', err);
    }
  }
  if (!held.idb) {
    try {
      await stores.writeIdbRecord(stores.IDB_KEY, image);
      console.info('[DB] Sync: IndexedDB updated');
      idbWritten = true;
    } catch (err) {
      console.error('[DB] IndexedDB sync failed:', err);
    }
  }
  // Key-value storage holds text under a small quota; a larger image leaves the old copy as it is.
  if (image.length < stores.KV_LIMIT && !held.kv) {
    try {
      stores.writeKeyValueCopy(image);
    } catch (err) {
      console.warn('[DB] localStorage write failed:', err);
    }
  }
  return hostPresent ? diskWritten : idbWritten;
}

async function runSave(): Promise<void> {
  const waiters = durableWaiters;
  durableWaiters = [];
  let primaryWritten = false;
  try {
    let image: Uint8Array;
    try {
      // Serialised before anything else, so the image holds the state at the moment of the request.
      image = exportImage(core as CoreModule);
    } catch (err) {
      console.error('Database export failed:', err);
      return;
    }
    primaryWritten = await writeStores(image);
  } catch (err) {
    console.error('Database export failed:', err);
  } finally {
    saving = false;
    for (const resolve of waiters) resolve(primaryWritten);
    if (saveAgain) {
      saveAgain = false;
      void saveDatabase();
    }
    for (const resolve of idleWaiters.splice(0)) resolve();
  }
}

/**
 * Saves the whole image. While a save runs, any number of requests make exactly one more save,
 * which captures the state when it starts. Never fails towards its caller.
 */
export function saveDatabase(): Promise<void> {
  if (!core) return Promise.resolve();
  if (saving) {
    saveAgain = true;
    return Promise.resolve();
  }
  saving = true;
  return runSave();
}

/**
 * Resolves once a save that began after this call has written the disk file (host) or IndexedDB
 * (browser): true when that write succeeded. For changes the user must be able to rely on.
 */
export function saveDatabaseDurably(): Promise<boolean> {
  if (!core) return Promise.resolve(false);
  const done = new Promise<boolean>((resolve) => durableWaiters.push(resolve));
  void saveDatabase();
  return done;
}

/** Resolves when no save is running or queued. */
export async function settleSaves(): Promise<void> {
  while (saving) await new Promise<void>((resolve) => idleWaiters.push(resolve));
}

onSaveRequested(() => void saveDatabase());

// The host waits (a few seconds at most) for this before it lets the window close.
(globalThis as typeof globalThis & { __storvaneBeforeClose?: () => Promise<void> }).__storvaneBeforeClose = settleSaves;
