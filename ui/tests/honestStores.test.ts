// The stores stay honest with each other: a disk file that cannot be read is never written over,
// and opening anything but the disk file in the host is told to the user.
import { describe, expect, it, vi } from 'vitest';
import { address, browserCopy, FakeHost, loadApp, PINS, recordLog, texts } from './helpers';

describe('a disk file that exists but cannot be read', () => {
  it.each([
    ['the host answers 500', (h: FakeHost) => (h.unreadable = 'Permission denied')],
    ['the request itself fails', (h: FakeHost) => (h.fetch = () => Promise.reject(new TypeError('Load failed')))],
  ])(
    'with an empty IndexedDB (%s): a new database opens, the file is never written and the user is told',
    async (_, breakRead) => {
      const host = new FakeHost();
      const original = new TextEncoder().encode('SQLite format 3\0 ...the shop, unread');
      host.files.set('storvane.sqlite', original);
      breakRead(host);
      const app = await loadApp(host);
      const log = recordLog();

      expect(await app.database.initDatabase(PINS)).toBe('new');
      await app.core.callCore('setSetting', 'store_address', 'Pune');
      expect(await app.database.saveDatabaseDurably()).toBe(false);
      await app.database.settleSaves();

      expect(host.files.get('storvane.sqlite')).toEqual(original);
      expect(host.calls.filter((c) => c.startsWith('POST') || c.startsWith('fs_write_file'))).toEqual([]);
      expect(texts(log, 'error')[0]).toMatch(
        /^\[DB\] The database file could not be read; it is kept and not written this session:/,
      );
      const [notice] = app.database.takeStartNotices();
      expect(notice).toMatch(
        /^The database file could not be read \((Permission denied|the host did not answer: Load failed)\)\. It is kept as it is/,
      );
      expect(notice).toMatch(/started a new, empty database\.$/);
    },
  );

  it('with a copy in IndexedDB: the copy opens and the file is still never written', async () => {
    await browserCopy('Nashik', new Date(2025, 0, 5, 7, 8, 9));
    const host = new FakeHost();
    host.files.set('storvane.sqlite', new Uint8Array([1, 2, 3]));
    host.unreadable = 'Input/output error';
    const app = await loadApp(host);

    expect(await app.database.initDatabase(PINS)).toBe('indexeddb');
    expect(await address(app)).toBe('Nashik');
    await app.core.callCore('setSetting', 'store_address', 'Pune');
    await app.database.saveDatabaseDurably();
    await app.database.settleSaves();

    expect(host.files.get('storvane.sqlite')).toEqual(new Uint8Array([1, 2, 3]));
    expect(app.database.takeStartNotices()).toEqual([
      'The database file could not be read (Input/output error). It is kept as it is and nothing is written to it ' +
        'until Storvane is started again; opened the copy saved at 5 Jan 2025, 7:08 am.',
    ]);
  });
});

describe('a missing disk file', () => {
  it('opens the IndexedDB copy, says when it was saved, and writes the file back whole', async () => {
    await browserCopy('Nashik', new Date(2025, 0, 5, 7, 8, 9));
    const host = new FakeHost();
    const app = await loadApp(host);

    expect(await app.database.initDatabase(PINS)).toBe('indexeddb');
    await app.database.settleSaves();

    expect(await address(app)).toBe('Nashik');
    expect(app.database.takeStartNotices()).toEqual([
      'The database file was missing; opened the copy saved at 5 Jan 2025, 7:08 am.',
    ]);
    expect(host.diskWrites).toEqual(['image']);
  });

  it('on a first start (nothing anywhere) is nothing to tell', async () => {
    const host = new FakeHost();
    const app = await loadApp(host);
    expect(await app.database.initDatabase(PINS)).toBe('new');
    await app.database.settleSaves();
    expect(app.database.takeStartNotices()).toEqual([]);
    expect(host.diskWrites).toEqual(['image']);
  });

  it('the start screen shows the notice as a toast once the application is ready', async () => {
    await browserCopy('Nashik', new Date(2025, 0, 5, 7, 8, 9));
    const host = new FakeHost();
    host.files.set('install.json', new TextEncoder().encode(JSON.stringify({ initialPins: PINS })));
    await loadApp(host);
    const toast = await import('../src/shared/toast');
    const shown: string[] = [];
    toast.subscribeToToasts((t) => shown.push(`${t.type}: ${t.message}`));
    const startup = await import('../src/app/startup');

    await startup.startApplication();
    await vi.waitFor(() => expect(shown).toHaveLength(1));

    expect(startup.useStartStore.getState().phase).toBe('ready');
    expect(shown).toEqual(['error: The database file was missing; opened the copy saved at 5 Jan 2025, 7:08 am.']);
  });
});
