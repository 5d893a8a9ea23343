// The IndexedDB page log on its own, with synthetic databases: each page filled with one byte value,
// so that any page applied out of order, lost or left over shows in the rebuilt image.
import { describe, expect, it, vi } from 'vitest';
import { applyBatches, encodeBatch, parseBatch } from '../src/data/pageBatch';
import { CHUNK_BYTES, LOG_DB_NAME, PageLog, rebuild, type Pointer } from '../src/data/pageLog';

/** A database of fixed-size pages whose commits produce page batches as the core would. */
class Model {
  pages: Uint8Array[] = [];
  seq = 0;
  constructor(
    readonly pageSize = 512,
    count = 3,
  ) {
    for (let p = 1; p <= count; p++) this.pages.push(this.page(p, p));
  }
  page(pgno: number, value: number): Uint8Array {
    const page = new Uint8Array(this.pageSize).fill(value);
    if (pgno === 1) {
      // The image header: the page size sits at offset 16, big-endian (1 means 65536).
      page[16] = this.pageSize === 65536 ? 0 : this.pageSize >> 8;
      page[17] = this.pageSize === 65536 ? 1 : this.pageSize & 0xff;
    }
    return page;
  }
  /** Writes each [page, value]; with `size`, the database is cut or grown to that many pages. */
  commit(changes: Array<[number, number]>, size = this.pages.length): Uint8Array {
    while (this.pages.length < size) this.pages.push(new Uint8Array(this.pageSize));
    this.pages.length = size;
    const written: Array<[number, Uint8Array]> = [];
    for (const [pgno, value] of changes) {
      this.pages[pgno - 1] = this.page(pgno, value);
      written.push([pgno, this.pages[pgno - 1]]);
    }
    return encodeBatch(this.pageSize, size, ++this.seq, written);
  }
  image(): Uint8Array {
    const out = new Uint8Array(this.pages.length * this.pageSize);
    this.pages.forEach((p, i) => out.set(p, i * this.pageSize));
    return out;
  }
}

async function rawStore(name: 'log' | 'chunks' | 'meta'): Promise<Map<string, unknown>> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const open = indexedDB.open(LOG_DB_NAME);
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error ?? new Error('IndexedDB request failed'));
  });
  const tx = db.transaction(name, 'readonly');
  const keys = tx.objectStore(name).getAllKeys();
  const values = tx.objectStore(name).getAll();
  await new Promise((resolve) => (tx.oncomplete = resolve));
  db.close();
  return new Map(keys.result.map((k, i) => [JSON.stringify(k), values.result[i]]));
}

/** Whether a new log over the same storage rebuilds exactly the model's database. */
async function loadsAs(model: Model): Promise<boolean> {
  const rebuilt = await newLog(model).load();
  return rebuilt !== null && Buffer.from(rebuilt.image).equals(Buffer.from(model.image()));
}

const newLog = (model: Model, extra: Partial<ConstructorParameters<typeof PageLog>[0]> = {}) =>
  new PageLog({ exportImage: () => model.image(), idleMs: 60_000, ...extra });

/** A log whose first image is stored: its batches count from the start. */
async function startedLog(model: Model, extra: Partial<ConstructorParameters<typeof PageLog>[0]> = {}) {
  const log = newLog(model, extra);
  log.begin(null, model.image().length);
  await log.settle();
  return log;
}

describe('page batches', () => {
  const model = new Model();
  const good = model.commit([[2, 9]]);
  const corrupt = (at: number, value: number) => {
    const bytes = good.slice();
    bytes[at] = value;
    return bytes;
  };
  it.each([
    ['another magic', corrupt(0, 0x41), 'not a page batch'],
    ['a flipped byte in a page', corrupt(40, 0x77), 'page batch checksum mismatch'],
    ['a missing tail', good.slice(0, good.length - 1), 'page batch length does not match its count'],
    [
      'a page beyond the database size',
      encodeBatch(512, 2, 1, [[3, new Uint8Array(512)]]),
      'page batch holds page 3 outside a database of 2 pages',
    ],
  ])('refuses %s', (_, bytes, message) => {
    expect(() => parseBatch(bytes)).toThrow(message);
  });

  it('apply in commit order: the newest bytes of a page win, a shrink drops pages and regrowth starts from zeros', () => {
    const m = new Model(512, 4);
    const base = m.image();
    const batches = [
      m.commit([
        [2, 20],
        [3, 30],
      ]),
      m.commit([[2, 21]]),
      m.commit([], 2), // truncation only
      m.commit([[4, 44]], 4), // page 3 comes back empty, as the database would have it
    ].map(parseBatch);
    expect(applyBatches(base, batches)).toEqual(m.image());
    expect(
      m
        .image()
        .subarray(2 * 512, 3 * 512)
        .every((b) => b === 0),
    ).toBe(true);
    expect(
      applyBatches(base, batches.slice(0, 2))
        .subarray(512, 1024)
        .every((b) => b === 21),
    ).toBe(true);
  });
});

describe('rebuilding from the image and the log', () => {
  const m = new Model();
  const base = m.image();
  const b1 = m.commit([[2, 11]]);
  const b2 = m.commit([[3, 12]]);
  const after2 = m.image();
  const b3 = m.commit([[2, 13]]);
  const after3 = m.image();
  const pointer: Pointer = { snapshot: 1, chunks: 1, length: base.length, gen: 5, n: 0, savedAt: 100 };
  const entry = (batch: Uint8Array, savedAt: number) => ({ batch, savedAt });
  const header = (basedOn: [number, number] | null) => ({ basedOn, savedAt: 0 });
  const damaged = b2.slice();
  damaged[40] ^= 0xff;

  it.each([
    [
      'every batch of the generation',
      [
        [5, 1],
        [5, 2],
        [5, 3],
      ],
      [entry(b1, 1), entry(b2, 2), entry(b3, 3)],
      after3,
      { gen: 5, n: 3 },
      3,
    ],
    [
      'up to a gap (a put that failed)',
      [
        [5, 1],
        [5, 2],
        [5, 4],
      ],
      [entry(b1, 1), entry(b2, 2), entry(b3, 4)],
      after2,
      { gen: 5, n: 2 },
      2,
    ],
    [
      'up to a damaged batch',
      [
        [5, 1],
        [5, 2],
        [5, 3],
      ],
      [entry(b1, 1), entry(damaged, 2), entry(b3, 3)],
      null,
      { gen: 5, n: 1 },
      1,
    ],
    [
      'into a generation opened from where the last one ended',
      [
        [5, 1],
        [5, 2],
        [6, 0],
        [6, 1],
      ],
      [entry(b1, 1), entry(b2, 2), header([5, 2]), entry(b3, 7)],
      after3,
      { gen: 6, n: 1 },
      7,
    ],
    [
      'not into a generation opened from elsewhere',
      [
        [5, 1],
        [5, 2],
        [6, 0],
        [6, 1],
      ],
      [entry(b1, 1), entry(b2, 2), header(null), entry(b3, 7)],
      after2,
      { gen: 5, n: 2 },
      2,
    ],
    [
      'not into a generation based on an older state',
      [
        [5, 1],
        [5, 2],
        [6, 0],
        [6, 1],
      ],
      [entry(b1, 1), entry(b2, 2), header([5, 1]), entry(b3, 7)],
      after2,
      { gen: 5, n: 2 },
      2,
    ],
  ] as const)('takes %s', (_, keys, values, expected, chain, savedAt) => {
    const out = rebuild(pointer, base, keys as unknown as IDBValidKey[], values as unknown as unknown[]);
    if (expected) expect(out.image).toEqual(expected);
    else expect(out.image).toEqual(applyBatches(base, [parseBatch(b1)]));
    expect(out.chain).toEqual(chain);
    expect(out.savedAt).toBe(savedAt);
  });
});

describe('the page log in IndexedDB', () => {
  it('a new log writes an image first; reopened, image plus later batches give the database', async () => {
    const m = new Model();
    const log = await startedLog(m);
    for (let i = 0; i < 5; i++) expect(await log.push(m.commit([[2 + (i % 2), 40 + i]], 3 + i))).toBe(true);
    await log.settle();

    expect([...(await rawStore('log')).keys()].filter((k) => !k.endsWith(',0]'))).toHaveLength(5);
    const reopened = await newLog(m).load();
    expect(reopened?.image).toEqual(m.image());
    expect(reopened?.chain.n).toBe(5);
  });

  it('a compaction points at its new image, drops the batches it covers and the old chunks', async () => {
    const m = new Model(4096, 300); // 1.2 MiB: two chunks
    const log = await startedLog(m);
    await log.push(m.commit([[7, 1]]));
    await log.push(m.commit([[8, 2]]));
    await log.compactNow();
    await log.push(m.commit([[9, 3]]));
    await log.settle();

    const pointer = (await rawStore('meta')).get('"pointer"') as Pointer;
    expect(pointer).toMatchObject({ snapshot: 2, chunks: 2, length: 300 * 4096, n: 2 });
    expect([...(await rawStore('chunks')).keys()]).toEqual(['[2,0]', '[2,1]']);
    expect(((await rawStore('chunks')).get('[2,0]') as Uint8Array).length).toBe(CHUNK_BYTES);
    expect([...(await rawStore('log')).keys()]).toEqual([`[${pointer.gen},3]`]);
    expect(await loadsAs(m)).toBe(true);
  });

  it('the next opening carries on from the rebuilt state without writing a new image', async () => {
    const m = new Model();
    const first = await startedLog(m);
    await first.push(m.commit([[2, 5]]));
    await first.settle();

    const second = newLog(m);
    const rebuilt = await second.load();
    second.begin(rebuilt?.chain ?? null, m.image().length);
    expect(await second.push(m.commit([[3, 6]]))).toBe(true);
    await second.settle();

    expect(((await rawStore('meta')).get('"pointer"') as Pointer).snapshot).toBe(1);
    expect(await loadsAs(m)).toBe(true);
  });

  it('acknowledges a sale on the complete of its own put, while a large image is still being written', async () => {
    const m = new Model(4096, 1536); // 6 MiB: six chunk writes
    const log = await startedLog(m);
    const events: string[] = [];
    // The sale is made the moment the first chunk is stored, however fast the rest follows.
    let firstChunkStored = (): void => undefined;
    const firstChunk = new Promise<void>((resolve) => (firstChunkStored = resolve));
    const transaction = IDBDatabase.prototype.transaction;
    vi.spyOn(IDBDatabase.prototype, 'transaction').mockImplementation(function (this: IDBDatabase, ...args) {
      const tx = transaction.apply(this, args);
      if (tx.mode === 'readwrite')
        tx.addEventListener('complete', () => {
          const stores = [...tx.objectStoreNames].join('+');
          events.push(stores);
          if (stores === 'chunks') firstChunkStored();
        });
      return tx;
    });

    const compaction = log.compactNow();
    await firstChunk;
    await log.push(m.commit([[5, 77]])).then((ok) => events.push(`sale acknowledged: ${ok}`));
    await compaction;

    const ack = events.indexOf('sale acknowledged: true');
    expect(events[ack - 1]).toBe('log');
    expect(events.indexOf('chunks+log+meta')).toBeGreaterThan(ack);
    expect(events.filter((e) => e === 'chunks')).toHaveLength(6);
    expect(await loadsAs(m)).toBe(true);
  });

  it('after a failed put the sale waits for an image that covers the gap, and nothing is lost', async () => {
    const m = new Model();
    let images = 0;
    const log = await startedLog(m, { exportImage: () => (images++, m.image()) });
    await log.push(m.commit([[2, 1]]));
    const put = IDBObjectStore.prototype.put;
    let failNext = true;
    vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(function (this: IDBObjectStore, ...args) {
      if (this.name === 'log' && failNext) {
        failNext = false;
        throw new DOMException('disk full', 'QuotaExceededError');
      }
      return put.apply(this, args);
    });
    const imagesBefore = images;

    expect(await log.push(m.commit([[3, 2]]))).toBe(true);
    expect(await log.push(m.commit([[2, 3]]))).toBe(true);
    await log.settle();

    expect(images).toBeGreaterThan(imagesBefore);
    expect(await loadsAs(m)).toBe(true);
  });

  it('a log opened from elsewhere counts only once its first image is stored', async () => {
    const m = new Model();
    const log = newLog(m, { firstCompactionDelayMs: 60_000 });
    log.begin(null, m.image().length);
    let acknowledged = false;
    const sale = log.push(m.commit([[2, 8]])).then((ok) => (acknowledged = ok));
    await vi.waitFor(async () => expect((await rawStore('log')).size).toBe(2));
    expect(acknowledged).toBe(false);
    expect(await newLog(m).load()).toBeNull();

    await log.settle(); // runs the image the log is waiting for
    await sale;
    expect(acknowledged).toBe(true);
    expect(await loadsAs(m)).toBe(true);
  });
});
