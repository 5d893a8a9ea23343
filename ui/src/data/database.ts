// Opening the database from the first store that holds a readable image; after each commit, the
// pages it wrote go to the disk file (host) and to the IndexedDB page log. Whole images are written
// only where they are needed: a first start, a resync, and the page log's background compaction,
// which also keeps the copies older readers look for.
import { isHostPresent } from '../platform/host';
import {
  exportImage,
  loadCore,
  onSaveRequested,
  openImage,
  openNew,
  takePages,
  type CoreModule,
  type InitialPinVerifiers,
} from './core';
import { diskImageMapped, diskSetAsideName, DiskWriter, readDiskImage, writeDiskImage } from './diskStore';
import { clearPageLog, PageLog, type Chain } from './pageLog';
import * as stores from './persistence';

const hostPresent = isHostPresent();

let core: CoreModule | null = null;
let disk: DiskWriter | null = null;
let logChain: Chain | null = null;
let openedBytes = 0;
const notices: string[] = [];

// The copies kept beside the page log: the whole image under `sqlite_binary` (what readers without
// the log open) and, for small images, the key-value copy.
export async function keepCopies(image: Uint8Array): Promise<void> {
  if (!held.idb) {
    try {
      await stores.writeIdbRecord(stores.IDB_KEY, image);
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
}

// Set while the stores are being given another database (a restore): nothing of the open one
// may reach them any more, or it would be written over what was restored.
let replacing = false;

// A whole image for a store. Pages not yet taken are taken first and go to every store, so that
// the next batch follows this image.
function wholeImage(): Uint8Array {
  if (replacing) throw new Error('The database is being replaced; the open one is not saved');
  captureChanges();
  return exportImage(core as CoreModule);
}

const pageLog = new PageLog({
  exportImage: wholeImage,
  onCompacted: keepCopies,
  // In the host the disk file is the store a sale waits for; IndexedDB is the fall-back.
  durability: hostPresent ? 'relaxed' : 'strict',
  firstCompactionDelayMs: hostPresent ? 5000 : 0,
});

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

async function setAside(store: StoreName, keep: () => Promise<string>): Promise<string | null> {
  try {
    const name = await keep();
    console.warn(`[DB] Unreadable image kept as ${name}`);
    return name;
  } catch (err) {
    held[store] = true;
    console.error('[DB] Unreadable image could not be set aside; its store is left as it is:', err);
    return null;
  }
}

/** Local date and time for messages to the user. */
export function localTime(ms: number): string {
  return new Date(ms).toLocaleString('en-IN', { dateStyle: 'medium', timeStyle: 'short' });
}

/** Messages for the user about how the database was opened; each is handed out once. */
export function takeStartNotices(): string[] {
  return notices.splice(0);
}

/**
 * Opens the database from the disk file (host), else IndexedDB (the page log, else its whole-image
 * record), else the key-value copy; an image that cannot be opened is set aside and the next store
 * is tried. A disk file that exists but cannot be read is kept and left alone for the session.
 * Requests no save.
 */
export async function openFromStores(pins: InitialPinVerifiers): Promise<OpenSource> {
  await loadCore();
  let foundImage = false;
  let lastError: unknown = null;
  // Why the disk file is not what opened, for the user; null when it did or there is no host.
  let diskProblem: string | null = null;
  // The name a damaged disk file was kept under (by the host at start, or here).
  let keptAs: string | null = null;
  logChain = null;

  const tryOpen = async (image: Uint8Array): Promise<boolean> => {
    foundImage = true;
    try {
      if (!isSqliteImage(image)) throw new Error('file is not a database');
      await openImage(image, pins);
      openedBytes = image.length;
      return true;
    } catch (err) {
      lastError = err;
      console.error('[DB] Stored image could not be opened:', err);
      return false;
    }
  };

  const opened = (source: OpenSource, savedAt: number | null): OpenSource => {
    if (hostPresent && keptAs !== null) notices.push(keptNotice(keptAs, source, savedAt));
    else if (hostPresent && diskProblem !== null) notices.push(diskNotice(diskProblem, source, savedAt));
    return source;
  };

  if (hostPresent) {
    let image: Uint8Array | null = null;
    const way = diskImageMapped() ? 'mapped' : 'read';
    const readStart = performance.now();
    try {
      image = await readDiskImage();
    } catch (err) {
      // It exists but could not be read: a fresh database must never be written over it.
      held.disk = true;
      diskProblem = err instanceof Error ? err.message : String(err);
      console.error('[DB] The database file could not be read; it is kept and not written this session:', err);
    }
    if (image) {
      console.info('[DB] Loaded from disk');
      const readMs = Math.round(performance.now() - readStart);
      const openStart = performance.now();
      if (await tryOpen(image)) {
        // What a start costs at this shop's size, for whoever reads the window's log.
        const mib = (image.length / 1048576).toFixed(1);
        console.debug(
          `[DB] ${mib} MiB ${way} in ${readMs} ms, opened in ${Math.round(performance.now() - openStart)} ms`,
        );
        return 'disk';
      }
      const bad = image;
      keptAs = await setAside('disk', () => stores.setAsideDiskImage(bad, stores.dateStamp()));
      diskProblem = 'it could not be opened and is kept as it is';
    } else {
      console.info('[DB] Disk not found or inaccessible, trying localStorage fallbacks');
      keptAs = diskProblem === null ? diskSetAsideName() : null;
      diskProblem ??= 'missing';
    }
  }

  let rebuilt: Awaited<ReturnType<PageLog['load']>> = null;
  if (!held.idb) {
    try {
      rebuilt = await pageLog.load();
    } catch (err) {
      // Like the whole-image record, an unreadable log counts as empty; the record is tried next.
      console.warn('[DB] The IndexedDB page log could not be read:', err);
    }
  }
  if (rebuilt) {
    console.info('[DB] Loaded from IndexedDB');
    if (await tryOpen(rebuilt.image)) {
      logChain = rebuilt.chain;
      return opened('indexeddb', rebuilt.savedAt);
    }
  }

  let record: unknown;
  try {
    record = await stores.readIdbRecord();
  } catch {
    record = null; // an unavailable IndexedDB counts as an empty record
  }
  if (record !== null && record !== undefined) {
    if (!rebuilt) console.info('[DB] Loaded from IndexedDB');
    const bytes = stores.recordBytes(record);
    if (bytes && (await tryOpen(bytes))) return opened('indexeddb', null);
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
        return opened('localstorage', null);
      }
    }
    const bad = text;
    await setAside('kv', () => stores.setAsideInIdb(stores.KV_KEY, bad, stores.dateStamp()));
  }

  openedBytes = 0;
  if (foundImage) {
    console.error('Database load failed, starting fresh', lastError);
    await openNew(false, pins);
    return opened('fresh', null);
  }
  await openNew(true, pins);
  // A first start has no file yet: nothing to tell.
  if (diskProblem === 'missing') diskProblem = null;
  return opened('new', null);
}

// The disk file was damaged and kept under another name: the user learns the name and what opened.
function keptNotice(name: string, source: OpenSource, savedAt: number | null): string {
  const copy =
    source === 'indexeddb' || source === 'localstorage'
      ? savedAt !== null
        ? `the copy saved at ${localTime(savedAt)}`
        : 'the copy kept by this window'
      : 'a new database';
  return `The database file could not be read and was kept as ${name}. Opened ${copy}.`;
}

function diskNotice(problem: string, source: OpenSource, savedAt: number | null): string {
  const copy =
    source === 'indexeddb' || source === 'localstorage'
      ? savedAt !== null
        ? `opened the copy saved at ${localTime(savedAt)}`
        : 'opened an older copy kept by this window'
      : 'started a new, empty database';
  if (problem === 'missing') return `The database file was missing; ${copy}.`;
  if (problem.startsWith('it could not be opened')) return `The database file was damaged (${problem}); ${copy}.`;
  return (
    `The database file could not be read (${problem}). It is kept as it is and nothing is written to it ` +
    `until Storvane is started again; ${copy}.`
  );
}

function pushBatch(batch: Uint8Array): void {
  void disk?.push(batch);
  if (!held.idb) void pageLog.push(batch);
}

// Takes the pages the last commits wrote, at once, so that each batch holds exactly its commits.
function captureChanges(): void {
  if (!core || replacing) return;
  let batch: Uint8Array | null;
  try {
    batch = takePages(core);
  } catch (err) {
    console.error('Database export failed:', err);
    // What changed is unknown: the stores get whole images.
    void disk?.resync();
    pageLog.resync();
    return;
  }
  if (batch) pushBatch(batch);
}

/**
 * Opens the database (see openFromStores). The pages written while opening (schema, seeds,
 * migrations) are the first batch; a disk file or page log that does not hold the opened database
 * gets a whole image instead, so a fresh or repaired database reaches the stores at once.
 */
export async function initDatabase(pins: InitialPinVerifiers): Promise<OpenSource> {
  const mod = await loadCore();
  const source = await openFromStores(pins);
  core = mod;
  let first: Uint8Array | null = null;
  let known = true;
  try {
    first = takePages(mod);
  } catch (err) {
    console.error('Database export failed:', err);
    known = false;
  }
  if (hostPresent && !held.disk) disk = new DiskWriter(wholeImage, known && source === 'disk');
  if (!held.idb) pageLog.begin(known && source === 'indexeddb' ? logChain : null, openedBytes);
  if (first) pushBatch(first);
  void disk?.durable();
  return source;
}

function primaryDurable(): Promise<boolean> {
  if (hostPresent) return disk ? disk.durable() : Promise.resolve(false);
  return held.idb ? Promise.resolve(false) : pageLog.durable();
}

/** Sends what changed to the stores; completes when the primary store has it. Never fails. */
export async function saveDatabase(): Promise<void> {
  if (!core) return;
  captureChanges();
  await primaryDurable();
}

/**
 * Resolves once every change made so far is in the disk file (host) or IndexedDB (browser): true
 * when it got there. It waits for the writes of those changes only, never for a whole save.
 */
export function saveDatabaseDurably(): Promise<boolean> {
  if (!core) return Promise.resolve(false);
  captureChanges();
  return primaryDurable();
}

/** Resolves when no write is running or queued (a compaction the page log needs included). */
export async function settleSaves(): Promise<void> {
  await disk?.settle();
  await pageLog.settle();
}

/** True while writes are queued or running: the host keeps the window open until they finish. */
export function hasPendingWrites(): boolean {
  return (disk?.busy ?? false) || pageLog.busy;
}

/**
 * Before the stores are given another database: waits until every change so far is in the primary
 * store, then stops all writes of the open database (the page reloads once the stores hold the
 * other one). False, with writes running again, when the changes could not be stored.
 */
export async function stopSavesForReplace(): Promise<boolean> {
  if (!core) return false;
  const stored = await saveDatabaseDurably();
  if (!stored) return false;
  replacing = true;
  await settleSaves();
  return true;
}

/**
 * Another tab takes the database over: every change so far goes to the stores, then nothing of
 * this tab reaches them any more (the other tab opens what they hold).
 */
export async function handOverDatabase(): Promise<void> {
  if (!core) return;
  if (!(await saveDatabaseDurably())) console.error('[DB] Handing over with changes not yet stored');
  replacing = true;
  await settleSaves();
}

/** Undoes stopSavesForReplace after a failed replace: every store gets the open database whole. */
export function resumeSaves(): void {
  if (!replacing) return;
  replacing = false;
  void disk?.resync();
  if (!held.idb) pageLog.resync();
}

/**
 * The open database as a standard SQLite image, with every change so far sent to the stores (none
 * while saves are stopped for a replace).
 */
export function currentImage(): Uint8Array {
  if (!core) throw new Error('No database is open');
  return replacing ? exportImage(core) : wholeImage();
}

/**
 * Puts another (checked) image where the next start opens it: the IndexedDB record, the key-value
 * copy, an emptied page log and, in the host, the disk file last, replaced atomically. Only
 * between stopSavesForReplace and a reload.
 */
export async function replaceStoredImage(image: Uint8Array): Promise<void> {
  if (!replacing) throw new Error('Saves must be stopped before the database is replaced');
  await stores.writeIdbRecord(stores.IDB_KEY, image);
  if (image.length < stores.KV_LIMIT) stores.writeKeyValueCopy(image);
  else stores.removeKeyValueCopy();
  await clearPageLog();
  if (hostPresent) await writeDiskImage(image);
}

onSaveRequested(captureChanges);

type CloseHooks = typeof globalThis & {
  __storvaneBeforeClose?: () => Promise<void>;
  __storvanePendingWrites?: () => boolean;
};
// The host waits (a few seconds at most) for this before it lets the window close.
(globalThis as CloseHooks).__storvaneBeforeClose = settleSaves;
(globalThis as CloseHooks).__storvanePendingWrites = hasPendingWrites;

// A browser tab can go away at any moment: hand every change to IndexedDB, and write the image a
// fresh page log still waits for, while the page can.
if (!hostPresent && typeof window !== 'undefined' && typeof document !== 'undefined') {
  const flush = () => {
    captureChanges();
    if (pageLog.compactionDue && !replacing) void pageLog.compactNow();
  };
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flush();
  });
}
