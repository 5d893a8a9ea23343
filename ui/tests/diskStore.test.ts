// The start image mapped by the window's web-process extension: the page takes it instead of the
// scheme request, and missing and unreadable keep the meanings the scheme's 404 and 500 have.
import { describe, expect, it, vi } from 'vitest';
import { FakeHost, loadApp, PINS, recordLog, sqliteImage, texts, userVersion } from './helpers';

const SHOP = 7;

/** Answers as the extension does, over the fake host's file. */
function mapLikeTheExtension(host: FakeHost, reason: string | null = null): void {
  vi.stubGlobal('__storvaneMapImage', (resolve: (b: ArrayBuffer | null) => void, reject: (r: string) => void) => {
    host.calls.push('map');
    const file = host.files.get('storvane.sqlite');
    setTimeout(() => {
      if (reason !== null) reject(reason);
      else resolve(file ? file.slice().buffer : null);
    }, 0);
  });
}

const schemeReads = (host: FakeHost) => host.calls.filter((c) => c === 'GET /__db/image');

describe('the start image mapped by the window', () => {
  it('opens the mapped file, asks the scheme for nothing and logs that it was mapped', async () => {
    const host = new FakeHost();
    host.files.set('storvane.sqlite', sqliteImage(SHOP));
    mapLikeTheExtension(host);
    const app = await loadApp(host);
    const debug = vi.spyOn(console, 'debug').mockImplementation(() => {});

    expect(await app.database.openFromStores(PINS)).toBe('disk');

    expect(userVersion(app.core.exportImage(app.mod))).toBe(SHOP);
    expect(host.calls.filter((c) => c === 'map')).toHaveLength(1);
    expect(schemeReads(host)).toEqual([]);
    expect(debug.mock.calls.map((c) => String(c[0])).filter((t) => t.startsWith('[DB]'))).toEqual([
      expect.stringMatching(/^\[DB\] 0\.0 MiB mapped in \d+ ms, opened in \d+ ms$/),
    ]);
  });

  it('a missing file (null) opens a new database and writes the file whole', async () => {
    const host = new FakeHost();
    mapLikeTheExtension(host);
    const app = await loadApp(host);

    expect(await app.database.initDatabase(PINS)).toBe('new');
    await app.database.settleSaves();

    expect(schemeReads(host)).toEqual([]);
    expect(host.diskWrites).toContain('image');
    const written = host.files.get('storvane.sqlite') as Uint8Array;
    expect(new TextDecoder().decode(written.subarray(0, 15))).toBe('SQLite format 3');
  });

  it('an unreadable file (rejected with its reason) is kept, never written, and the user is told why', async () => {
    const host = new FakeHost();
    const original = new TextEncoder().encode('SQLite format 3\0 ...the shop, unread');
    host.files.set('storvane.sqlite', original);
    mapLikeTheExtension(host, 'Permission denied');
    const app = await loadApp(host);
    const log = recordLog();

    expect(await app.database.initDatabase(PINS)).toBe('new');
    await app.core.callCore('setSetting', 'store_address', 'Pune');
    expect(await app.database.saveDatabaseDurably()).toBe(false);
    await app.database.settleSaves();

    expect(host.files.get('storvane.sqlite')).toEqual(original);
    expect(host.calls.filter((c) => c.startsWith('POST') || c === 'GET /__db/image')).toEqual([]);
    expect(texts(log, 'error')[0]).toMatch(/^\[DB\] The database file could not be read; it is kept/);
    expect(app.database.takeStartNotices()[0]).toMatch(/^The database file could not be read \(Permission denied\)\./);
  });

  it('without the extension (a browser, or the window without it) the scheme is asked', async () => {
    const host = new FakeHost();
    host.files.set('storvane.sqlite', sqliteImage(SHOP));
    const app = await loadApp(host);

    expect(await app.database.openFromStores(PINS)).toBe('disk');
    expect(schemeReads(host)).toHaveLength(1);
    expect(userVersion(app.core.exportImage(app.mod))).toBe(SHOP);
  });
});
