import { describe, expect, it } from 'vitest';
import { FakeHost, loadApp, PINS, recordLog, sqliteImage, texts, userVersion } from './helpers';

/** A host whose writes of the database file wait until released. */
class GatedHost extends FakeHost {
  private gate: Promise<void> | null = null;
  private open: () => void = () => {};
  diskWrites = 0;

  hold() {
    this.gate = new Promise((resolve) => (this.open = resolve));
  }
  release() {
    this.gate = null;
    this.open();
  }
  override async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    if (command === 'fs_write_file' && args.path === 'storvane.sqlite') {
      this.diskWrites++;
      if (this.gate) await this.gate;
    }
    return super.invoke(command, args);
  }
}

describe('saving', () => {
  it('ten writes during a save make exactly one more save, holding all ten', async () => {
    const host = new GatedHost();
    const { database, core } = await loadApp(host);
    await database.initDatabase(PINS);
    await database.settleSaves();
    const before = host.diskWrites;

    host.hold();
    const running = database.saveDatabase();
    for (let i = 1; i <= 10; i++) await core.callCore('setSetting', 'label_width', String(60 + i));
    host.release();
    await running;
    await database.settleSaves();

    expect(host.diskWrites - before).toBe(2);
    const reopened = await loadApp();
    await reopened.core.openImage(host.files.get('storvane.sqlite') as Uint8Array, PINS);
    const rows = await reopened.core.callCore('getSettings');
    expect(rows.find((r) => r.key === 'label_width')?.value).toBe('70');
  });

  it('saveDatabase returns at once while another save runs', async () => {
    const host = new GatedHost();
    const { database } = await loadApp(host);
    await database.initDatabase(PINS);
    await database.settleSaves();

    host.hold();
    const running = database.saveDatabase();
    let queuedDone = false;
    await database.saveDatabase().then(() => (queuedDone = true));
    expect(queuedDone).toBe(true);
    host.release();
    await running;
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

    expect(await database.writeStores(image)).toBe(true);

    const copy = localStorage.getItem('storvane_db');
    if (copied) {
      const decoded = Buffer.from(copy as string, 'base64');
      expect(decoded.length).toBe(size);
      expect([decoded[0], decoded[size - 1]]).toEqual([0x53, 0x76]);
    } else {
      expect(copy).toBe('earlier copy');
    }
  });

  it('a failing disk write is logged and IndexedDB and the key-value copy are still written', async () => {
    const host = new FakeHost();
    host.failWrites.add('storvane.sqlite');
    const { database, persistence } = await loadApp(host);
    const log = recordLog();

    expect(await database.writeStores(sqliteImage(9))).toBe(false);

    expect(texts(log, 'error')).toEqual(['[DB] Disk save failed: Read-only file system: storvane.sqlite']);
    expect(texts(log, 'info')).toEqual(['[DB] Sync: IndexedDB updated']);
    expect(userVersion((await persistence.readIdbRecord()) as Uint8Array)).toBe(9);
    expect(userVersion(Buffer.from(localStorage.getItem('storvane_db') as string, 'base64'))).toBe(9);
  });

  it.each([
    ['a browser', false],
    ['the host', true],
  ])('in %s the primary store decides what a durable save reports', async (_, inHost) => {
    const host = inHost ? new FakeHost() : undefined;
    const { database } = await loadApp(host);
    await database.initDatabase(PINS);
    expect(await database.saveDatabaseDurably()).toBe(true);
    if (host) {
      host.failWrites.add('storvane.sqlite');
      expect(await database.saveDatabaseDurably()).toBe(false);
    } else {
      globalThis.indexedDB = {
        open: () => {
          throw new Error('gone');
        },
      } as unknown as IDBFactory;
      expect(await database.saveDatabaseDurably()).toBe(false);
    }
  });

  it('a durable save asked for while a save runs waits for the save after it', async () => {
    const host = new GatedHost();
    const { database, core } = await loadApp(host);
    await database.initDatabase(PINS);
    await database.settleSaves();

    host.hold();
    void database.saveDatabase();
    await core.callCore('setSetting', 'store_address', 'MG Road');
    const durable = database.saveDatabaseDurably();
    const writesWhenAsked = host.diskWrites;
    host.release();

    expect(await durable).toBe(true);
    expect(host.diskWrites).toBe(writesWhenAsked + 1);
    const reopened = await loadApp();
    await reopened.core.openImage(host.files.get('storvane.sqlite') as Uint8Array, PINS);
    const rows = await reopened.core.callCore('getSettings');
    expect(rows.find((r) => r.key === 'store_address')?.value).toBe('MG Road');
  });

  it('before the window closes, the running and the queued save both finish', async () => {
    const host = new GatedHost();
    const { database } = await loadApp(host);
    await database.initDatabase(PINS);
    await database.settleSaves();

    host.hold();
    void database.saveDatabase();
    void database.saveDatabase();
    const beforeClose = (globalThis as { __storvaneBeforeClose?: () => Promise<void> }).__storvaneBeforeClose;
    expect(beforeClose).toBe(database.settleSaves);
    let closed = false;
    const closing = (beforeClose as () => Promise<void>)().then(() => (closed = true));
    await Promise.resolve();
    expect(closed).toBe(false);
    const writes = host.diskWrites;
    host.release();
    await closing;

    expect(host.diskWrites).toBe(writes + 1);
  });

  it('a failed export is logged, writes nothing and is reported by a durable save', async () => {
    const host = new FakeHost();
    const { database, mod } = await loadApp(host);
    await database.initDatabase(PINS);
    await database.settleSaves();
    host.files.clear();
    mod._sv_export_image = () => -1;
    const log = recordLog();

    expect(await database.saveDatabaseDurably()).toBe(false);

    expect(texts(log, 'error')[0]).toMatch(/^Database export failed:/);
    expect(host.files.size).toBe(0);
  });

  it('does nothing before a database is open', async () => {
    const host = new FakeHost();
    const { database } = await loadApp(host);
    await database.saveDatabase();
    expect(await database.saveDatabaseDurably()).toBe(false);
    expect(host.calls).toEqual([]);
  });
});
