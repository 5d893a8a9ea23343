// The start image mapped by the window's web-process extension: the page takes it instead of the
// scheme request, and missing and unreadable keep the meanings the scheme's 404 and 500 have.
import { describe, expect, it, vi } from 'vitest';
import { address, browserCopy, FakeHost, loadApp, PINS, recordLog, sqliteImage, texts, userVersion } from './helpers';

const SHOP = 7;

/** Answers as the extension does, over the fake host's file. */
function mapLikeTheExtension(host: FakeHost, reason: string | null = null): void {
  vi.stubGlobal('__storvaneMapImage', (resolve: MapResolve, reject: (r: string) => void) => {
    host.calls.push('map');
    const file = host.files.get('storvane.sqlite');
    const writer = host.issueWriter();
    setTimeout(() => {
      if (reason !== null) reject(reason);
      else if (file) resolve(file.slice().buffer, { writer });
      else resolve(null, host.setAside ? { writer, setAside: host.setAside } : { writer });
    }, 0);
  });
}

type MapResolve = (b: ArrayBuffer | null, info?: { writer?: string; setAside?: string }) => void;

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

describe('a damaged file the host set aside at start', () => {
  const KEPT = 'storvane.corrupt-20261218-093000.sqlite';
  it.each([
    [
      'through the scheme',
      false,
      false,
      `The database file could not be read and was kept as ${KEPT}. Opened a new database.`,
    ],
    ['mapped', true, false, `The database file could not be read and was kept as ${KEPT}. Opened a new database.`],
    [
      'through the scheme, with a copy in IndexedDB',
      false,
      true,
      `The database file could not be read and was kept as ${KEPT}. Opened the copy saved at 5 Jan 2025, 7:08 am.`,
    ],
    [
      'mapped, with a copy in IndexedDB',
      true,
      true,
      `The database file could not be read and was kept as ${KEPT}. Opened the copy saved at 5 Jan 2025, 7:08 am.`,
    ],
  ])(
    '%s: the user is told the kept name and what opened, and the file is written anew',
    async (_, mapped, copy, notice) => {
      if (copy) await browserCopy('Nashik', new Date(2025, 0, 5, 7, 8, 9));
      const host = new FakeHost();
      host.setAside = KEPT;
      if (mapped) mapLikeTheExtension(host);
      const app = await loadApp(host);

      expect(await app.database.initDatabase(PINS)).toBe(copy ? 'indexeddb' : 'new');
      await app.database.settleSaves();

      expect(app.database.takeStartNotices()).toEqual([notice]);
      if (copy) expect(await address(app)).toBe('Nashik');
      expect(host.diskWrites).toEqual(['image']);
      expect(host.setAside).toBeNull();
    },
  );

  it('an image the page itself cannot open is kept beside the file under a dated name and named the same way', async () => {
    const host = new FakeHost();
    host.files.set('storvane.sqlite', new TextEncoder().encode('SQLite format 3\0'.padEnd(4096, 'x')));
    const app = await loadApp(host);
    recordLog();

    expect(await app.database.initDatabase(PINS)).toBe('fresh');
    await app.database.settleSaves();

    const [notice] = app.database.takeStartNotices();
    const kept = /kept as (storvane\.corrupt-\d{8}-\d{6}\.sqlite)\. Opened a new database\.$/.exec(notice);
    expect(notice).toMatch(/^The database file could not be read and was kept as /);
    expect(kept).not.toBeNull();
    expect(host.files.has((kept as RegExpExecArray)[1])).toBe(true);
  });
});

describe('only the page that read the image last writes the file', () => {
  it('a page left over from before a reload is refused, the new page is not disturbed', async () => {
    const host = new FakeHost();
    host.files.set('storvane.sqlite', sqliteImage(SHOP));
    const before = await loadApp(host);
    expect(await before.database.initDatabase(PINS)).toBe('disk');
    await before.core.callCore('setSetting', 'store_address', 'Pune');
    expect(await before.database.saveDatabaseDurably()).toBe(true);

    const after = await loadApp(host);
    expect(await after.database.initDatabase(PINS)).toBe('disk');
    recordLog();
    const written = host.diskWrites.length;
    await before.core.callCore('setSetting', 'store_address', 'Stale');
    expect(await before.database.saveDatabaseDurably()).toBe(false);
    await before.database.settleSaves();
    expect(host.diskWrites).toHaveLength(written);

    await after.core.callCore('setSetting', 'store_address', 'Nashik');
    expect(await after.database.saveDatabaseDurably()).toBe(true);
    const check = await loadApp(host);
    expect(await check.database.openFromStores(PINS)).toBe('disk');
    expect(await address(check)).toBe('Nashik');
  });
});
