import { describe, expect, it } from 'vitest';
import { bytesOf, FakeHost, garbage, loadApp, PINS, recordLog, sqliteImage, texts, userVersion } from './helpers';

const STAMPED_FILE = /^storvane\.corrupt-\d{8}-\d{6}\.sqlite$/;
const stampedKey = (prefix: string) => new RegExp(`^${prefix}\\.corrupt-\\d{8}-\\d{6}$`);

async function idbEntries(persistence: Awaited<ReturnType<typeof loadApp>>['persistence']) {
  const out = new Map<string, unknown>();
  for (const key of await persistence.idbKeys()) out.set(key, await persistence.readIdbRecord(key));
  return out;
}

describe('an image that cannot be opened', () => {
  it('on disk is set aside and the IndexedDB image is used and written back to disk', async () => {
    const host = new FakeHost();
    const { database, persistence } = await loadApp(host);
    const bad = garbage('torn write ');
    host.files.set('storvane.sqlite', bad);
    await persistence.writeIdbRecord('sqlite_binary', sqliteImage(2));
    const log = recordLog();

    expect(await database.initDatabase(PINS)).toBe('indexeddb');
    expect(await database.saveDatabaseDurably()).toBe(true);

    const [aside] = host.namesLike(STAMPED_FILE);
    expect(host.files.get(aside)).toEqual(bad);
    expect(userVersion(host.files.get('storvane.sqlite') as Uint8Array)).toBe(2);
    expect(texts(log)).toContain('[DB] Loaded from IndexedDB');
    expect(texts(log, 'error')).not.toContain('Database load failed, starting fresh');
  });

  it('everywhere: each copy is kept and a fresh database without demo products is made', async () => {
    const host = new FakeHost();
    const { database, persistence, mod } = await loadApp(host);
    const badDisk = garbage('disk ');
    const badRecord = garbage('record ');
    const badText = Buffer.from(garbage('copy ')).toString('base64');
    host.files.set('storvane.sqlite', badDisk);
    await persistence.writeIdbRecord('sqlite_binary', badRecord);
    localStorage.setItem('storvane_db', badText);
    const demo: number[] = [];
    const openNew = mod._sv_open_new.bind(mod);
    mod._sv_open_new = (d, pins) => (demo.push(d), openNew(d, pins));
    const log = recordLog();

    expect(await database.initDatabase(PINS)).toBe('fresh');
    await database.settleSaves();

    expect(demo).toEqual([0]);
    expect(texts(log, 'error').filter((t) => t.startsWith('Database load failed, starting fresh'))).toHaveLength(1);
    const [aside] = host.namesLike(STAMPED_FILE);
    expect(host.files.get(aside)).toEqual(badDisk);
    const entries = await idbEntries(persistence);
    const keyOf = (prefix: string) => [...entries.keys()].find((k) => stampedKey(prefix).test(k)) as string;
    expect(entries.get(keyOf('sqlite_binary'))).toEqual(badRecord);
    expect(entries.get(keyOf('storvane_db'))).toBe(badText);
    // The fresh database has replaced the unreadable images in the stores themselves.
    expect(host.files.get('storvane.sqlite')).not.toEqual(badDisk);
    expect(bytesOf(entries.get('sqlite_binary'))).not.toEqual(badRecord);
  });

  it('in a truncated IndexedDB record is set aside and the key-value copy is tried next', async () => {
    // A real image of the core, cut in half: the header is intact, the pages are not.
    const first = await loadApp();
    await first.core.openNew(true, PINS);
    const whole = first.core.exportImage(first.mod);
    expect(whole.length).toBeGreaterThan(8192);

    const { database, persistence } = await loadApp();
    const truncated = whole.slice(0, whole.length / 2);
    await persistence.writeIdbRecord('sqlite_binary', truncated);
    localStorage.setItem('storvane_db', Buffer.from(sqliteImage(3)).toString('base64'));

    expect(await database.openFromStores(PINS)).toBe('localstorage');

    const entries = await idbEntries(persistence);
    const aside = [...entries.keys()].find((k) => stampedKey('sqlite_binary').test(k)) as string;
    expect(entries.get(aside)).toEqual(truncated);
    expect(userVersion(bytesOf(entries.get('sqlite_binary')))).toBe(3);
  });

  it('in the key-value copy as invalid Base64 is kept in IndexedDB and a new database is made', async () => {
    const { database, persistence, mod } = await loadApp();
    localStorage.setItem('storvane_db', '%%% not base64 %%%');
    const demo: number[] = [];
    const openNew = mod._sv_open_new.bind(mod);
    mod._sv_open_new = (d, pins) => (demo.push(d), openNew(d, pins));
    const log = recordLog();

    expect(await database.openFromStores(PINS)).toBe('new');

    expect(texts(log, 'error')[0]).toMatch(/^\[DB\] localStorage migration failed: /);
    expect(demo).toEqual([1]);
    const entries = await idbEntries(persistence);
    const aside = [...entries.keys()].find((k) => stampedKey('storvane_db').test(k)) as string;
    expect(entries.get(aside)).toBe('%%% not base64 %%%');
  });

  it('that cannot be set aside leaves its store untouched by later saves', async () => {
    const host = new FakeHost();
    const { database } = await loadApp(host);
    const bad = garbage('only copy ');
    host.files.set('storvane.sqlite', bad);
    const realInvoke = host.invoke.bind(host);
    host.invoke = async (command, args) => {
      if (command === 'fs_write_file' && String(args.path).startsWith('storvane.corrupt-'))
        throw new Error('disk full');
      return realInvoke(command, args);
    };
    const log = recordLog();

    expect(await database.initDatabase(PINS)).toBe('fresh');
    expect(await database.saveDatabaseDurably()).toBe(false);
    await database.settleSaves();

    expect(host.files.get('storvane.sqlite')).toEqual(bad);
    expect(host.calls.filter((c) => c.startsWith('POST'))).toEqual([]);
    expect(texts(log)).not.toContain('[DB] Saved to disk');
    expect(texts(log)).toContain('[DB] Sync: IndexedDB updated');
  });

  it('a second set-aside in the same second gets its own name', async () => {
    const host = new FakeHost();
    const { persistence } = await loadApp(host);
    const stamp = '20250101-120000';
    const one = await persistence.setAsideDiskImage(garbage('a'), stamp);
    const two = await persistence.setAsideDiskImage(garbage('b'), stamp);
    expect([one, two]).toEqual([
      'storvane.corrupt-20250101-120000.sqlite',
      'storvane.corrupt-20250101-120000-2.sqlite',
    ]);
    expect(host.files.get(one)).toEqual(garbage('a'));
  });
});

describe('dateStamp', () => {
  it('is local time as YYYYMMDD-HHMMSS', async () => {
    const { persistence } = await loadApp();
    expect(persistence.dateStamp(new Date(2025, 0, 5, 7, 8, 9))).toBe('20250105-070809');
  });
});
