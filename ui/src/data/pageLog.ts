// The database in IndexedDB as a whole image plus a log of page batches. Each commit costs one small
// put; a background compaction writes a new image in chunks and then, in one transaction, points at
// it and drops the batches it covers. At open the image plus the batches after it rebuild the
// database.
//
// It lives in its own IndexedDB database, apart from Storvane_V2 (whose `sqlite_binary` record keeps
// a whole image for readers that know nothing of the log), so that writing that large record never
// holds up a sale's put. Its stores:
//   log    [generation, n] → { batch, savedAt }; n = 0 is the generation's header { basedOn, savedAt }
//   chunks [snapshot, i]   → about 1 MiB of the image
//   meta   'pointer'       → { snapshot, chunks, length, gen, n, savedAt }: the image holds every
//                            batch up to [gen, n]
//          'generation'    → the last generation handed out
// A generation is one opening of the database. Its batches extend the state its header names; a
// header with no base (the database came from elsewhere: the disk file, a fresh start) makes the
// generation count only once a compaction has covered it.
import { inTransaction, openIdb, withIdb, type IdbSchema } from './idb';
import { applyBatches, parseBatch, type PageBatch } from './pageBatch';

export const LOG_DB_NAME = 'Storvane_V2_log';
export const CHUNK_BYTES = 1024 * 1024;

const LOG = 'log';
const CHUNKS = 'chunks';
const META = 'meta';

export const LOG_SCHEMA: IdbSchema = {
  name: LOG_DB_NAME,
  version: 1,
  upgrade: (db) => {
    for (const name of [LOG, CHUNKS, META]) if (!db.objectStoreNames.contains(name)) db.createObjectStore(name);
  },
};

export interface Pointer {
  snapshot: number;
  chunks: number;
  length: number;
  gen: number;
  n: number;
  savedAt: number;
}

interface LogEntry {
  batch?: Uint8Array;
  basedOn?: [number, number] | null;
  savedAt: number;
}

/** Where a rebuilt database stands: the last batch applied. */
export interface Chain {
  gen: number;
  n: number;
}

export interface Rebuilt {
  image: Uint8Array;
  chain: Chain;
  /** When the newest change in the rebuilt image was stored. */
  savedAt: number;
  /** Bytes of batches not yet covered by the image. */
  logBytes: number;
}

export interface PageLogOptions {
  /** Serialises the open database; called synchronously when a compaction starts. */
  exportImage(): Uint8Array;
  /** After each compaction, with its image: the copies kept for older readers. */
  onCompacted?(image: Uint8Array): Promise<void> | void;
  /** 'strict' where a sale is acknowledged on the put (the browser); the host's disk comes first. */
  durability?: 'strict' | 'relaxed' | 'default';
  /** A log of this many bytes (or an eighth of the image, if more) is compacted. */
  compactBytes?: number;
  /** Images smaller than this are compacted once the till has been idle, so the copies stay current. */
  smallImage?: number;
  idleMs?: number;
  /** Delay before the compaction a new generation without a base needs. */
  firstCompactionDelayMs?: number;
}

type Coverage = { n: number; done: (covered: boolean) => void };

function asBytes(value: unknown): Uint8Array | null {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  return null;
}

/**
 * Empties the log (image, batches and pointer) in one transaction: the next start finds no log and
 * opens the whole-image record, which the caller has already replaced.
 */
export async function clearPageLog(): Promise<void> {
  await withIdb(
    LOG_SCHEMA,
    [LOG, CHUNKS, META],
    'readwrite',
    (tx) => {
      for (const name of [LOG, CHUNKS, META]) tx.objectStore(name).clear();
    },
    { durability: 'strict' },
  );
}

/** Image + batches → database; stops at the first gap or bad batch, since nothing after it applies. */
export function rebuild(pointer: Pointer, image: Uint8Array, keys: IDBValidKey[], values: unknown[]): Rebuilt {
  let gen = pointer.gen;
  let n = pointer.n;
  let savedAt = pointer.savedAt;
  let logBytes = 0;
  const batches: PageBatch[] = [];
  for (let i = 0; i < keys.length; i++) {
    const [g, k] = keys[i] as [number, number];
    const entry = values[i] as LogEntry;
    if (g === gen && k === n + 1) {
      let batch: PageBatch;
      try {
        batch = parseBatch(asBytes(entry?.batch) ?? new Uint8Array());
      } catch (err) {
        console.error(`[DB] Page log entry ${g}/${k} is damaged; later changes in the log are not used:`, err);
        break;
      }
      batches.push(batch);
      logBytes += batch.bytes.length;
      n = k;
      savedAt = entry.savedAt;
    } else if (
      k === 0 &&
      g > gen &&
      Array.isArray(entry?.basedOn) &&
      entry.basedOn[0] === gen &&
      entry.basedOn[1] === n
    ) {
      gen = g;
      n = 0;
    }
  }
  return { image: applyBatches(image, batches), chain: { gen, n }, savedAt, logBytes };
}

export class PageLog {
  private dbPromise: Promise<IDBDatabase> | null = null;
  private started: Promise<boolean> | null = null;
  private gen = 0;
  private n = 0;
  /** A compaction must cover batch n of this generation before the log is whole again. */
  private coverTo: number | null = null;
  private waiting: Coverage[] = [];
  private logBytes = 0;
  private imageBytes = 0;
  private lastWritten: Promise<boolean> = Promise.resolve(true);
  private puts = new Set<Promise<unknown>>();
  private compacting: Promise<void> | null = null;
  private compactAgain = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private timerDue = 0;
  private timerIdle = false;
  private readonly opts: Required<Omit<PageLogOptions, 'onCompacted'>> & Pick<PageLogOptions, 'onCompacted'>;

  constructor(options: PageLogOptions) {
    this.opts = {
      durability: 'strict',
      compactBytes: 4 * 1024 * 1024,
      smallImage: 2 * 1024 * 1024,
      idleMs: 2000,
      firstCompactionDelayMs: 0,
      ...options,
    };
  }

  private db(): Promise<IDBDatabase> {
    this.dbPromise ??= openIdb(LOG_SCHEMA).then((db) => {
      // Closed under us (deleted or upgraded by another page, or by the engine): open afresh next time.
      const forget = () => {
        db.close();
        this.dbPromise = null;
      };
      db.onversionchange = forget;
      db.onclose = forget;
      return db;
    });
    this.dbPromise.catch(() => (this.dbPromise = null));
    return this.dbPromise;
  }

  /** The stored image plus its batches, or null when there is no pointer yet. */
  async load(): Promise<Rebuilt | null> {
    const db = await this.db();
    const { pointer, keys, values } = await inTransaction(db, [META, LOG], 'readonly', (tx) => ({
      pointer: tx.objectStore(META).get('pointer') as IDBRequest<Pointer | undefined>,
      keys: tx.objectStore(LOG).getAllKeys(),
      values: tx.objectStore(LOG).getAll(),
    }));
    const p = pointer.result;
    if (!p) return null;
    const parts = await inTransaction(db, CHUNKS, 'readonly', (tx) =>
      tx.objectStore(CHUNKS).getAll(IDBKeyRange.bound([p.snapshot, 0], [p.snapshot, p.chunks - 1])),
    );
    const chunks = parts.result.map(asBytes);
    if (chunks.length !== p.chunks || chunks.some((c) => !c)) throw new Error('the stored image is incomplete');
    const image = new Uint8Array(p.length);
    let at = 0;
    for (const c of chunks as Uint8Array[]) {
      if (at + c.length > p.length) throw new Error('the stored image is longer than its pointer says');
      image.set(c, at);
      at += c.length;
    }
    if (at !== p.length) throw new Error('the stored image is shorter than its pointer says');
    const rebuilt = rebuild(p, image, keys.result, values.result);
    this.logBytes = rebuilt.logBytes;
    return rebuilt;
  }

  /**
   * Starts this opening's generation. With a chain (the database was rebuilt from this log) its
   * batches count at once; without, only after the first compaction.
   */
  begin(chain: Chain | null, imageBytes: number): void {
    this.imageBytes = imageBytes;
    if (!chain) this.coverTo = 0;
    this.started = (async () => {
      const db = await this.db();
      await inTransaction(
        db,
        [META, LOG],
        'readwrite',
        (tx) => {
          const meta = tx.objectStore(META);
          const last = meta.get('generation');
          last.onsuccess = () => {
            this.gen = (typeof last.result === 'number' ? last.result : 0) + 1;
            meta.put(this.gen, 'generation');
            const header: LogEntry = { basedOn: chain ? [chain.gen, chain.n] : null, savedAt: Date.now() };
            tx.objectStore(LOG).put(header, [this.gen, 0]);
          };
        },
        { durability: this.opts.durability },
      );
      return true;
    })().catch((err) => {
      console.error('[DB] IndexedDB page log unavailable:', err);
      return false;
    });
    if (!chain) this.schedule(this.opts.firstCompactionDelayMs);
  }

  /** One commit's pages, as one put; resolves true once they are stored where a rebuild finds them. */
  push(batch: Uint8Array): Promise<boolean> {
    const savedAt = Date.now();
    // Numbered now, in commit order: an image made later holds this change.
    const n = ++this.n;
    this.imageBytes = batchImageBytes(batch, this.imageBytes);
    const started = this.started ?? Promise.resolve(false);
    const put = (async (): Promise<boolean> => {
      if (!(await started)) return false;
      try {
        const db = await this.db();
        await inTransaction(
          db,
          LOG,
          'readwrite',
          (tx) => tx.objectStore(LOG).put({ batch, savedAt } satisfies LogEntry, [this.gen, n]),
          { durability: this.opts.durability },
        );
        this.logBytes += batch.length;
        return true;
      } catch (err) {
        console.error('[DB] IndexedDB sync failed:', err);
        // A rebuild stops at this gap; only an image made after it brings the later batches back.
        this.coverTo = Math.max(this.coverTo ?? 0, n);
        return false;
      }
    })();
    // What follows the put is decided at once, so that settle() sees any compaction it plans.
    const decided = put.then((ok): { wait: Promise<boolean> } | { ok: boolean } => {
      if (this.coverTo !== null) return { wait: this.covered(n, ok ? this.opts.firstCompactionDelayMs : 0) };
      this.maybeCompact();
      return { ok };
    });
    this.puts.add(decided);
    void decided.finally(() => this.puts.delete(decided));
    const written = decided.then((d) => ('wait' in d ? d.wait : d.ok));
    this.lastWritten = written;
    return written;
  }

  /** Resolves once every batch pushed so far is stored where a rebuild finds it. */
  durable(): Promise<boolean> {
    if (this.coverTo !== null && this.started) {
      const n = this.n;
      this.lastWritten = this.lastWritten.then((ok) => (this.coverTo === null ? ok : this.covered(n, 0)));
    }
    return this.lastWritten;
  }

  /**
   * Resolves when no put and no compaction is running. A compaction the log needs to be whole is
   * run now; one planned only because the till was idle is dropped.
   */
  async settle(): Promise<void> {
    for (;;) {
      if (this.puts.size > 0) {
        await Promise.allSettled([...this.puts]);
        continue;
      }
      if (this.timer) {
        clearTimeout(this.timer);
        this.timer = null;
        if (this.coverTo !== null || this.waiting.length > 0) void this.compact();
      }
      if (!this.compacting) return;
      await this.compacting;
    }
  }

  /** Writes an image now (for example when the page is going away and a small one is due). */
  compactNow(): Promise<void> {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    return this.compact();
  }

  /** What changed is unknown: the next image must cover everything so far. */
  resync(): void {
    this.coverTo = Math.max(this.coverTo ?? 0, this.n);
    this.schedule(0);
  }

  get busy(): boolean {
    return this.puts.size > 0 || this.compacting !== null;
  }

  get compactionDue(): boolean {
    return this.timer !== null || this.coverTo !== null;
  }

  private covered(n: number, delayMs: number): Promise<boolean> {
    const result = new Promise<boolean>((done) => this.waiting.push({ n, done }));
    this.schedule(delayMs);
    return result;
  }

  private maybeCompact(): void {
    if (this.logBytes >= Math.max(this.opts.compactBytes, this.imageBytes / 8)) this.schedule(0);
    else if (this.imageBytes < this.opts.smallImage) this.schedule(this.opts.idleMs, true);
  }

  private schedule(delayMs: number, idle = false): void {
    const due = Date.now() + delayMs;
    // A planned compaction is kept unless this one is due sooner; an idle wait starts again.
    if (this.timer && due >= this.timerDue && !(idle && this.timerIdle)) return;
    if (this.timer) clearTimeout(this.timer);
    this.timerDue = due;
    this.timerIdle = idle;
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.compact();
    }, delayMs);
  }

  private compact(): Promise<void> {
    if (this.compacting) {
      this.compactAgain = true;
      return this.compacting;
    }
    this.compacting = this.compactOnce().finally(() => {
      this.compacting = null;
      if (this.compactAgain || this.waiting.length > 0) {
        this.compactAgain = false;
        void this.compact();
      }
    });
    return this.compacting;
  }

  private async compactOnce(): Promise<void> {
    if (!(await (this.started ?? Promise.resolve(false)))) {
      for (const w of this.waiting.splice(0)) w.done(false);
      return;
    }
    let image: Uint8Array | null = null;
    let failure: unknown = null;
    try {
      image = this.opts.exportImage();
    } catch (err) {
      failure = err;
    }
    // Every batch numbered until now (including any the export itself took) is in the image.
    const gen = this.gen;
    const covered = this.n;
    const bytesBefore = this.logBytes;
    const waiters = this.waiting.filter((w) => w.n <= covered);
    this.waiting = this.waiting.filter((w) => w.n > covered);
    let ok = false;
    try {
      if (!image) throw failure;
      const db = await this.db();
      const pointerNow = await inTransaction(
        db,
        META,
        'readonly',
        (tx) => tx.objectStore(META).get('pointer') as IDBRequest<Pointer | undefined>,
      );
      const snapshot = (pointerNow.result?.snapshot ?? 0) + 1;
      const count = Math.max(1, Math.ceil(image.length / CHUNK_BYTES));
      for (let i = 0; i < count; i++) {
        // A copy, not a view: storing a view would store the whole buffer behind it.
        const chunk = image.slice(i * CHUNK_BYTES, (i + 1) * CHUNK_BYTES);
        await inTransaction(db, CHUNKS, 'readwrite', (tx) => tx.objectStore(CHUNKS).put(chunk, [snapshot, i]), {
          durability: 'relaxed',
        });
      }
      const pointer: Pointer = { snapshot, chunks: count, length: image.length, gen, n: covered, savedAt: Date.now() };
      await inTransaction(
        db,
        [META, LOG, CHUNKS],
        'readwrite',
        (tx) => {
          tx.objectStore(META).put(pointer, 'pointer');
          tx.objectStore(LOG).delete(IDBKeyRange.upperBound([gen, covered]));
          tx.objectStore(CHUNKS).delete(IDBKeyRange.upperBound([snapshot], true));
          tx.objectStore(CHUNKS).delete(IDBKeyRange.lowerBound([snapshot, count]));
        },
        { durability: this.opts.durability },
      );
      ok = true;
      this.logBytes = Math.max(0, this.logBytes - bytesBefore);
      this.imageBytes = image.length;
      if (this.coverTo !== null && this.coverTo <= covered) this.coverTo = null;
      console.info('[DB] Sync: IndexedDB updated');
    } catch (err) {
      console.error('[DB] IndexedDB sync failed:', err);
    }
    if (ok) {
      // Waits that began while the image was being written, for changes it holds.
      for (const w of this.waiting.filter((x) => x.n <= covered)) waiters.push(w);
      this.waiting = this.waiting.filter((x) => x.n > covered);
    } else {
      // Storage is failing: say so to everyone waiting; the next change tries again.
      waiters.push(...this.waiting.splice(0));
      this.compactAgain = false;
    }
    for (const w of waiters) w.done(ok);
    if (ok && image && this.opts.onCompacted) {
      try {
        await this.opts.onCompacted(image);
      } catch (err) {
        console.error('[DB] IndexedDB sync failed:', err);
      }
    }
  }
}

/** The database size a batch declares, in bytes; the previous figure when it cannot be read. */
function batchImageBytes(batch: Uint8Array, previous: number): number {
  if (batch.length < 16) return previous;
  const view = new DataView(batch.buffer, batch.byteOffset, batch.byteLength);
  return view.getUint32(8, true) * view.getUint32(12, true);
}
