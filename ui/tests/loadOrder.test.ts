import { describe, expect, it } from 'vitest';
import { bytesOf, FakeHost, loadApp, PINS, recordLog, sqliteImage, texts, userVersion } from './helpers';

const DISK = 1;
const IDB = 2;
const KV = 3;

interface Case {
  name: string;
  host: boolean;
  disk?: boolean;
  idb?: boolean;
  kv?: boolean;
  source: string;
  marker: number;
  logs: string[];
}

const cases: Case[] = [
  {
    name: 'disk beats IndexedDB and the key-value copy',
    host: true,
    disk: true,
    idb: true,
    kv: true,
    source: 'disk',
    marker: DISK,
    logs: ['[DB] Loaded from disk'],
  },
  {
    name: 'a missing disk file falls through to IndexedDB',
    host: true,
    idb: true,
    kv: true,
    source: 'indexeddb',
    marker: IDB,
    logs: ['[DB] Disk not found or inaccessible, trying localStorage fallbacks', '[DB] Loaded from IndexedDB'],
  },
  {
    name: 'in a browser IndexedDB beats the key-value copy',
    host: false,
    disk: true,
    idb: true,
    kv: true,
    source: 'indexeddb',
    marker: IDB,
    logs: ['[DB] Loaded from IndexedDB'],
  },
  {
    name: 'the key-value copy alone is used',
    host: false,
    kv: true,
    source: 'localstorage',
    marker: KV,
    logs: ['[DB] Migrated from localStorage'],
  },
];

describe('load order', () => {
  it.each(cases)('$name', async (c) => {
    const host = c.host ? new FakeHost() : undefined;
    const { database, persistence, core, mod } = await loadApp(host);
    if (c.disk) host?.files.set('storvane.sqlite', sqliteImage(DISK));
    if (c.idb) await persistence.writeIdbRecord('sqlite_binary', sqliteImage(IDB));
    if (c.kv) localStorage.setItem('storvane_db', Buffer.from(sqliteImage(KV)).toString('base64'));
    const log = recordLog();

    expect(await database.openFromStores(PINS)).toBe(c.source);

    expect(userVersion(core.exportImage(mod))).toBe(c.marker);
    expect(texts(log, 'info').filter((t) => t.startsWith('[DB]'))).toEqual(c.logs);
    expect(texts(log, 'error')).toEqual([]);
  });

  it('moves a key-value copy into IndexedDB and removes it', async () => {
    const { database, persistence } = await loadApp();
    const image = sqliteImage(KV);
    localStorage.setItem('storvane_db', Buffer.from(image).toString('base64'));

    await database.openFromStores(PINS);

    expect(bytesOf(await persistence.readIdbRecord())).toEqual(image);
    expect(localStorage.getItem('storvane_db')).toBeNull();
  });

  it('keeps the key-value copy when IndexedDB cannot take it, and still uses the image', async () => {
    const { database, persistence } = await loadApp();
    localStorage.setItem('storvane_db', Buffer.from(sqliteImage(KV)).toString('base64'));
    const log = recordLog();
    const broken = indexedDB;
    globalThis.indexedDB = {
      open: () => {
        throw new Error('IndexedDB unavailable');
      },
    } as unknown as IDBFactory;

    expect(await database.openFromStores(PINS)).toBe('localstorage');

    globalThis.indexedDB = broken;
    expect(localStorage.getItem('storvane_db')).not.toBeNull();
    expect(texts(log, 'error')).toEqual(['[DB] localStorage migration failed: IndexedDB unavailable']);
    expect(await persistence.readIdbRecord()).toBeUndefined();
  });

  it('after the key-value migration the first save writes a new key-value copy', async () => {
    const { database } = await loadApp();
    localStorage.setItem('storvane_db', Buffer.from(sqliteImage(KV)).toString('base64'));

    await database.initDatabase(PINS);
    await database.settleSaves();

    const copy = localStorage.getItem('storvane_db');
    expect(copy).not.toBeNull();
    expect(userVersion(Buffer.from(copy as string, 'base64'))).toBe(KV);
  });

  it('with nothing stored creates a new database with the demo products and saves it everywhere', async () => {
    const host = new FakeHost();
    const { database, persistence, mod } = await loadApp(host);
    const calls: number[] = [];
    const openNew = mod._sv_open_new.bind(mod);
    mod._sv_open_new = (demo, pins) => (calls.push(demo), openNew(demo, pins));

    expect(await database.initDatabase(PINS)).toBe('new');
    await database.settleSaves();

    expect(calls).toEqual([1]);
    expect(host.files.has('storvane.sqlite')).toBe(true);
    expect(await persistence.readIdbRecord()).toBeInstanceOf(Uint8Array);
    expect(localStorage.getItem('storvane_db')).not.toBeNull();
  });
});
