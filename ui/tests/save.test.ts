// Saving after each change: the pages each commit wrote reach the disk file (host) and the IndexedDB
// page log; whole images only where they are needed.
import { describe, expect, it, vi } from 'vitest';
import { FakeHost, loadApp, PINS, recordLog, sqliteImage, texts, userVersion } from './helpers';

type App = Awaited<ReturnType<typeof loadApp>>;

/** A host whose page writes wait until released. */
class GatedHost extends FakeHost {
  private gate: Promise<void> | null = null;
  private open: () => void = () => {};
  hold() {
    this.gate = new Promise((resolve) => (this.open = resolve));
  }
  release() {
    this.gate = null;
    this.open();
  }
  override async fetch(url: string, init: RequestInit = {}): Promise<Response> {
    if (url === '/__db/pages' && this.gate) await this.gate;
    return super.fetch(url, init);
  }
}

const same = (a: Uint8Array | undefined, b: Uint8Array) => a !== undefined && Buffer.from(a).equals(Buffer.from(b));

let earlierFile: Uint8Array | null = null;

/** A host whose disk file holds a database made by an earlier start. */
async function hostWithFile<H extends FakeHost>(host: H): Promise<H> {
  if (!earlierFile) {
    const first = await loadApp();
    await first.core.openNew(true, PINS);
    earlierFile = first.core.exportImage(first.mod);
  }
  host.files.set('storvane.sqlite', earlierFile.slice());
  return host;
}

async function setting(app: App, key: string): Promise<string | undefined> {
  const rows = await app.core.callCore('getSettings');
  return rows.find((r) => r.key === key)?.value ?? undefined;
}

describe('saving in the host', () => {
  it('each change reaches the disk file as its own page batch, and the file is the open database', async () => {
    const host = await hostWithFile(new FakeHost());
    const app = await loadApp(host);
    expect(await app.database.initDatabase(PINS)).toBe('disk');
    await app.database.settleSaves();
    host.diskWrites = [];

    for (const city of ['Pune', 'Nagpur']) {
      await app.core.callCore('setSetting', 'store_address', city);
      expect(await app.database.saveDatabaseDurably()).toBe(true);
    }

    expect(host.diskWrites).toEqual(['pages', 'pages']);
    expect(same(host.files.get('storvane.sqlite'), app.core.exportImage(app.mod))).toBe(true);
    expect(host.calls.filter((c) => c.startsWith('fs_write_file'))).toEqual([]);
  });

  it('batches go one at a time in commit order; changes made meanwhile follow, none is lost', async () => {
    const host = await hostWithFile(new GatedHost());
    const app = await loadApp(host);
    await app.database.initDatabase(PINS);
    await app.database.settleSaves();
    host.diskWrites = [];

    host.hold();
    for (let i = 1; i <= 10; i++) await app.core.callCore('setSetting', 'label_width', String(60 + i));
    const durable = app.database.saveDatabaseDurably();
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(host.diskWrites).toEqual([]);
    host.release();

    expect(await durable).toBe(true);
    expect(host.diskWrites).toEqual(Array(10).fill('pages'));
    const reopened = await loadApp();
    await reopened.core.openImage(host.files.get('storvane.sqlite') as Uint8Array, PINS);
    expect(await setting(reopened, 'label_width')).toBe('70');
  });

  it.each([
    ['refuses a batch', (h: FakeHost) => (h.failPages = true)],
    ['has lost its file', (h: FakeHost) => h.files.delete('storvane.sqlite')],
  ])('when the host %s, a whole image follows and holds the change', async (_, breakHost) => {
    const host = await hostWithFile(new FakeHost());
    const app = await loadApp(host);
    await app.database.initDatabase(PINS);
    await app.database.settleSaves();
    host.diskWrites = [];
    const log = recordLog();

    breakHost(host);
    await app.core.callCore('setSetting', 'store_address', 'Thane');
    expect(await app.database.saveDatabaseDurably()).toBe(true);
    host.failPages = false;
    await app.core.callCore('setSetting', 'store_phone', '022-1234');
    expect(await app.database.saveDatabaseDurably()).toBe(true);

    expect(host.diskWrites).toEqual(['image', 'pages']);
    expect(same(host.files.get('storvane.sqlite'), app.core.exportImage(app.mod))).toBe(true);
    expect(texts(log, 'error')[0]).toMatch(/^\[DB\] Disk page write failed, writing the whole file instead:/);
  });

  it('a disk that takes nothing is reported by the durable save, and IndexedDB still gets the change', async () => {
    const host = await hostWithFile(new FakeHost());
    const app = await loadApp(host);
    await app.database.initDatabase(PINS);
    await app.database.settleSaves();
    host.failWrites.add('storvane.sqlite');
    const log = recordLog();

    await app.core.callCore('setSetting', 'store_address', 'Thane');
    expect(await app.database.saveDatabaseDurably()).toBe(false);
    await app.database.settleSaves();

    expect(texts(log, 'error')).toContain('[DB] Disk save failed: Read-only file system: storvane.sqlite');
    // The next start, with the file gone, finds the change in IndexedDB.
    const next = await loadApp(new FakeHost());
    expect(await next.database.initDatabase(PINS)).toBe('indexeddb');
    expect(await setting(next, 'store_address')).toBe('Thane');
  });

  it('before the window closes, every queued batch is written', async () => {
    const host = await hostWithFile(new GatedHost());
    const app = await loadApp(host);
    await app.database.initDatabase(PINS);
    await app.database.settleSaves();
    host.diskWrites = [];

    host.hold();
    await app.core.callCore('setSetting', 'store_address', 'Thane');
    await app.core.callCore('setSetting', 'store_phone', '022-1234');
    const hooks = globalThis as {
      __storvaneBeforeClose?: () => Promise<void>;
      __storvanePendingWrites?: () => boolean;
    };
    expect(hooks.__storvanePendingWrites?.()).toBe(true);
    let closed = false;
    const closing = (hooks.__storvaneBeforeClose as () => Promise<void>)().then(() => (closed = true));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(closed).toBe(false);
    host.release();
    await closing;

    expect(host.diskWrites).toEqual(['pages', 'pages']);
    expect(hooks.__storvanePendingWrites?.()).toBe(false);
    expect(same(host.files.get('storvane.sqlite'), app.core.exportImage(app.mod))).toBe(true);
  });

  it('when the core cannot hand over its pages, the stores get whole images', async () => {
    const host = await hostWithFile(new FakeHost());
    const app = await loadApp(host);
    await app.database.initDatabase(PINS);
    await app.database.settleSaves();
    host.diskWrites = [];
    const take = app.mod._sv_take_pages.bind(app.mod);
    let broken = true;
    app.mod._sv_take_pages = () => (broken ? ((broken = false), -1) : take());
    const log = recordLog();

    await app.core.callCore('setSetting', 'store_address', 'Thane');
    expect(await app.database.saveDatabaseDurably()).toBe(true);

    expect(texts(log, 'error')[0]).toMatch(/^Database export failed:/);
    expect(host.diskWrites).toEqual(['image']);
    expect(same(host.files.get('storvane.sqlite'), app.core.exportImage(app.mod))).toBe(true);
  });

  it('does nothing before a database is open', async () => {
    const host = new FakeHost();
    const { database } = await loadApp(host);
    await database.saveDatabase();
    expect(await database.saveDatabaseDurably()).toBe(false);
    expect(host.calls).toEqual([]);
  });
});

describe('saving in a browser', () => {
  it('a reload rebuilds the database from the stored image and the page batches after it', async () => {
    const first = await loadApp();
    await first.database.initDatabase(PINS);
    await first.database.settleSaves();
    for (const [key, value] of [
      ['store_address', 'Pune'],
      ['store_phone', '020-555'],
      ['store_address', 'Nashik'],
    ]) {
      await first.core.callCore('setSetting', key, value);
      expect(await first.database.saveDatabaseDurably()).toBe(true);
    }
    await first.database.settleSaves();

    const second = await loadApp();
    expect(await second.database.initDatabase(PINS)).toBe('indexeddb');
    expect(await setting(second, 'store_address')).toBe('Nashik');
    expect(await setting(second, 'store_phone')).toBe('020-555');
  });

  it('when the page is hidden, the whole-image copies catch up with the page log', async () => {
    const page = Object.assign(new EventTarget(), { visibilityState: 'visible' });
    vi.stubGlobal('window', new EventTarget());
    vi.stubGlobal('document', page);
    const app = await loadApp();
    await app.database.initDatabase(PINS);
    await app.database.settleSaves();
    const afterOpen = (await app.persistence.readIdbRecord()) as Uint8Array;
    await app.core.callCore('setSetting', 'store_address', 'Pune');
    expect(await app.database.saveDatabaseDurably()).toBe(true);
    // Acknowledged on its own put: the whole image is not rewritten for it.
    expect(same((await app.persistence.readIdbRecord()) as Uint8Array, afterOpen)).toBe(true);

    page.visibilityState = 'hidden';
    page.dispatchEvent(new Event('visibilitychange'));
    await app.database.settleSaves();

    const reader = await loadApp();
    await reader.core.openImage((await app.persistence.readIdbRecord()) as Uint8Array, PINS);
    expect(await setting(reader, 'store_address')).toBe('Pune');
    expect(Buffer.from(localStorage.getItem('storvane_db') as string, 'base64').length).toBeGreaterThan(0);
  });

  it.each([
    [2_097_151, true],
    [2_097_152, false],
  ])('an image of %i bytes is copied to key-value storage: %s', async (size, copied) => {
    const { database } = await loadApp();
    localStorage.setItem('storvane_db', 'earlier copy');
    const image = new Uint8Array(size);
    image[0] = 0x53;
    image[size - 1] = 0x76;

    await database.keepCopies(image);

    const copy = localStorage.getItem('storvane_db');
    if (copied) {
      const decoded = Buffer.from(copy as string, 'base64');
      expect(decoded.length).toBe(size);
      expect([decoded[0], decoded[size - 1]]).toEqual([0x53, 0x76]);
    } else {
      expect(copy).toBe('earlier copy');
    }
  });

  it('an IndexedDB that cannot be opened makes a durable save report failure', async () => {
    const { database } = await loadApp();
    globalThis.indexedDB = {
      open: () => {
        throw new Error('gone');
      },
    } as unknown as IDBFactory;
    await database.initDatabase(PINS);
    expect(await database.saveDatabaseDurably()).toBe(false);
  });

  it('the copy for older readers is a whole image', async () => {
    const { database, persistence } = await loadApp();
    await database.keepCopies(sqliteImage(7));
    expect(userVersion((await persistence.readIdbRecord()) as Uint8Array)).toBe(7);
  });
});
