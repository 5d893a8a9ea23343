// Back up and restore: the file names, the order of a restore's steps (nothing is written before
// the file passes its check and the person agrees), and whole restores over the real core, in the
// desktop window (a fake host) and in a browser (IndexedDB).
import { describe, expect, it, vi } from 'vitest';
import { FakeHost, loadApp, PINS } from './helpers';

async function backupModule() {
  return import('../src/settings/backup');
}

describe('backup file names', () => {
  it('carry the local date and time of the backup', async () => {
    const { backupFileName, beforeRestoreName } = await backupModule();
    const cases: Array<[Date, string, string]> = [
      [
        new Date(2026, 11, 17, 15, 4, 5),
        'Storvane_Backup_2026-12-17_15-04-05.sqlite',
        'storvane.before-restore-20261217-150405.sqlite',
      ],
      [
        new Date(2027, 0, 2, 0, 0, 9),
        'Storvane_Backup_2027-01-02_00-00-09.sqlite',
        'storvane.before-restore-20270102-000009.sqlite',
      ],
    ];
    for (const [at, backup, before] of cases) {
      expect(backupFileName(at)).toBe(backup);
      expect(beforeRestoreName(at)).toBe(before);
    }
  });
});

describe('restoreFromFile', () => {
  type Behaviour = {
    check?: () => Promise<string | null>;
    confirm?: boolean;
    stopSaves?: boolean;
    keepFails?: boolean;
    replaceFails?: boolean;
  };
  function steps(b: Behaviour) {
    const ran: string[] = [];
    return {
      ran,
      steps: {
        check: vi.fn(async () => (ran.push('check'), b.check ? b.check() : null)),
        confirm: vi.fn(async () => (ran.push('confirm'), b.confirm ?? true)),
        stopSaves: vi.fn(async () => (ran.push('stopSaves'), b.stopSaves ?? true)),
        keepCurrent: vi.fn(async () => {
          ran.push('keepCurrent');
          if (b.keepFails) throw new Error('disk full');
          return 'storvane.before-restore-20261217-150405.sqlite';
        }),
        replace: vi.fn(async () => {
          ran.push('replace');
          if (b.replaceFails) throw new Error('disk full');
        }),
        resume: vi.fn(() => void ran.push('resume')),
      },
    };
  }

  it('writes nothing unless the file passes and the person agrees, and lets saves run again after a failure', async () => {
    const { restoreFromFile } = await backupModule();
    const cases: Array<{ what: string; b: Behaviour; outcome: unknown; ran: string[] }> = [
      {
        what: 'refused by the check',
        b: { check: async () => 'This file is not a Storvane database backup.' },
        outcome: { kind: 'refused', message: 'This file is not a Storvane database backup.' },
        ran: ['check'],
      },
      {
        what: 'the check itself fails',
        b: {
          check: async () => {
            throw new Error('memory');
          },
        },
        outcome: { kind: 'refused', message: 'This file could not be checked, so it was not restored.' },
        ran: ['check'],
      },
      { what: 'the person says no', b: { confirm: false }, outcome: { kind: 'cancelled' }, ran: ['check', 'confirm'] },
      {
        what: 'the latest changes cannot be saved',
        b: { stopSaves: false },
        outcome: { kind: 'failed', message: 'The latest changes could not be saved first, so nothing was restored.' },
        ran: ['check', 'confirm', 'stopSaves'],
      },
      {
        what: 'the current data cannot be kept',
        b: { keepFails: true },
        outcome: {
          kind: 'failed',
          message: 'The current data could not be kept, so nothing was restored (disk full).',
        },
        ran: ['check', 'confirm', 'stopSaves', 'keepCurrent', 'resume'],
      },
      {
        what: 'the backup cannot be written',
        b: { replaceFails: true },
        outcome: { kind: 'failed', message: 'The backup could not be written, so nothing was restored (disk full).' },
        ran: ['check', 'confirm', 'stopSaves', 'keepCurrent', 'replace', 'resume'],
      },
      {
        what: 'restored',
        b: {},
        outcome: { kind: 'restored', keptAs: 'storvane.before-restore-20261217-150405.sqlite' },
        ran: ['check', 'confirm', 'stopSaves', 'keepCurrent', 'replace'],
      },
    ];
    for (const c of cases) {
      const { ran, steps: s } = steps(c.b);
      const outcome = await restoreFromFile({ name: 'x.sqlite', bytes: new Uint8Array([1, 2, 3]) }, s);
      expect(outcome, c.what).toEqual(c.outcome);
      expect(ran, c.what).toEqual(c.ran);
    }
  });
});

// A host whose backup commands copy storvane.sqlite within its in-memory files.
class BackupHost extends FakeHost {
  chosen: { name: string; bytes: Uint8Array } | null = null;
  candidate: Uint8Array | null = null;

  override async fetch(url: string, init: RequestInit = {}): Promise<Response> {
    if (url === '/__db/candidate') {
      this.calls.push(`GET ${url}`);
      const bytes = this.candidate;
      this.candidate = null;
      return bytes ? new Response(bytes.slice(), { status: 200 }) : new Response('', { status: 404 });
    }
    return super.fetch(url, init);
  }

  override async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    if (command === 'db_backup_keep') {
      this.calls.push(command);
      const file = this.files.get('storvane.sqlite');
      if (!file) throw new Error('There is no database file to back up yet.');
      this.files.set(String(args.name), file.slice());
      return args.name;
    }
    if (command === 'db_restore_choose') {
      this.calls.push(command);
      if (!this.chosen) return null;
      this.candidate = this.chosen.bytes;
      return { name: this.chosen.name, size: this.chosen.bytes.length };
    }
    return super.invoke(command, args);
  }
}

const storeName = async (app: Awaited<ReturnType<typeof loadApp>>) =>
  (await app.core.callCore('getSettings')).find((row) => row.key === 'store_name')?.value;

describe('a whole restore over the real core', () => {
  it('in the desktop window: a refused file leaves storvane.sqlite as it was; a backup replaces it and the replaced data is kept', async () => {
    const host = new BackupHost();
    const app = await loadApp(host);
    await app.database.initDatabase(PINS);
    await app.core.callCore('setSetting', 'store_name', 'Backed Up Shop');
    const backup = await import('../src/settings/backup');
    expect(await backup.writeAutomaticBackup(new Date(2026, 11, 17, 9, 30, 0))).toBe(
      'Storvane_Backup_2026-12-17_09-30-00.sqlite',
    );
    const saved = host.files.get('Storvane_Backup_2026-12-17_09-30-00.sqlite') as Uint8Array;
    await app.core.callCore('setSetting', 'store_name', 'Changed Later');
    expect(await app.database.saveDatabaseDurably()).toBe(true);
    const fileBefore = (host.files.get('storvane.sqlite') as Uint8Array).slice();
    const namesBefore = [...host.files.keys()].sort();
    const yes = async () => true;

    host.chosen = { name: 'notes.txt', bytes: new TextEncoder().encode('not a database '.repeat(100)) };
    const junk = await backup.chooseFileInHost();
    expect(await backup.restoreFromFile(junk!, backup.realRestoreSteps(yes))).toEqual({
      kind: 'refused',
      message: 'This file is not a Storvane database backup.',
    });
    expect(host.files.get('storvane.sqlite')).toEqual(fileBefore);
    expect([...host.files.keys()].sort()).toEqual(namesBefore);
    expect(await storeName(app)).toBe('ZNT Changed Later');

    host.chosen = { name: 'Storvane_Backup_2026-12-17_09-30-00.sqlite', bytes: saved };
    const good = await backup.chooseFileInHost();
    const at = new Date(2026, 11, 17, 10, 0, 0);
    expect(await backup.restoreFromFile(good!, backup.realRestoreSteps(yes), at)).toEqual({
      kind: 'restored',
      keptAs: 'storvane.before-restore-20261217-100000.sqlite',
    });
    expect(host.files.get('storvane.sqlite')).toEqual(saved);
    expect(host.files.get('storvane.before-restore-20261217-100000.sqlite')).toEqual(fileBefore);
    // Saves of the replaced database have stopped: a change now reaches no store.
    await app.core.callCore('setSetting', 'store_name', 'After Restore');
    await app.database.settleSaves();
    expect(host.files.get('storvane.sqlite')).toEqual(saved);

    // The next start opens the restored database.
    const next = await loadApp(host);
    expect(await next.database.initDatabase(PINS)).toBe('disk');
    expect(await storeName(next)).toBe('ZNT Backed Up Shop');
  });

  it('in a browser: the backup replaces the IndexedDB copy and the page log, and the replaced data is kept under a dated key', async () => {
    const app = await loadApp();
    await app.database.initDatabase(PINS);
    await app.core.callCore('setSetting', 'store_name', 'Backed Up Shop');
    const backupImage = app.database.currentImage();
    await app.core.callCore('setSetting', 'store_name', 'Changed Later');
    expect(await app.database.saveDatabaseDurably()).toBe(true);
    const backup = await import('../src/settings/backup');

    const at = new Date(2026, 11, 17, 10, 0, 0);
    expect(
      await backup.restoreFromFile(
        { name: 'b.sqlite', bytes: backupImage },
        backup.realRestoreSteps(async () => true),
        at,
      ),
    ).toEqual({ kind: 'restored', keptAs: 'sqlite_binary.before-restore-20261217-100000' });

    const next = await loadApp();
    expect(await next.database.initDatabase(PINS)).toBe('indexeddb');
    expect(await storeName(next)).toBe('ZNT Backed Up Shop');
    const kept = await next.persistence.readIdbRecord('sqlite_binary.before-restore-20261217-100000');
    expect(kept).toBeInstanceOf(Uint8Array);
    // The kept copy is the data the restore replaced.
    const third = await loadApp();
    await third.core.openImage(kept as Uint8Array, PINS);
    expect(await storeName(third)).toBe('ZNT Changed Later');
  });
});

describe('automatic backups kept in the browser', () => {
  it('keeps the newest five, oldest dropped with their bytes, and lists them newest first', async () => {
    const { keepBackup, listKeptBackups, readKeptBackup, KEPT_BACKUP_LIMIT } =
      await import('../src/settings/keptBackups');
    expect(KEPT_BACKUP_LIMIT).toBe(5);
    // Kept out of order: the date decides which go, not the order they were written in.
    const days = [3, 1, 7, 2, 6, 5, 4];
    for (const day of days)
      await keepBackup(`b${day}.sqlite`, new Uint8Array(day * 10).fill(day), new Date(2026, 11, day, 9, 0, 0));
    const listed = await listKeptBackups();
    expect(listed.map((b) => b.name)).toEqual(['b7.sqlite', 'b6.sqlite', 'b5.sqlite', 'b4.sqlite', 'b3.sqlite']);
    expect(listed.map((b) => b.size)).toEqual([70, 60, 50, 40, 30]);
    expect(listed[0].savedAt).toBe(new Date(2026, 11, 7, 9, 0, 0).toISOString());
    for (const [name, expected] of [
      ['b7.sqlite', new Uint8Array(70).fill(7)],
      ['b3.sqlite', new Uint8Array(30).fill(3)],
      ['b2.sqlite', null],
      ['b1.sqlite', null],
    ] as const)
      expect(await readKeptBackup(name), name).toEqual(expected);
  });
});

// Two pictures as the picture store keeps them; the bytes include every value a byte can take.
const PICTURES = [
  { key: 'a1b2c3d4e5f6a1b2c3d4e5f6', bytes: Uint8Array.from({ length: 256 }, (_, i) => i) },
  { key: '0123456789abcdef01234567', bytes: new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 0xff, 0xd9]) },
];

async function storedPictures() {
  const images = await import('../src/inventory/productImages');
  const found: Array<{ key: string; bytes: Uint8Array }> = [];
  for (const { key } of PICTURES) {
    const blob = await images.readProductImageBlob(key);
    if (blob) found.push({ key, bytes: new Uint8Array(await blob.arrayBuffer()) });
  }
  return found;
}

describe('product pictures travel with a backup', () => {
  it('hexadecimal text round-trips every byte', async () => {
    const { fromHex, toHex } = await backupModule();
    const cases: Array<[Uint8Array, string]> = [
      [new Uint8Array([]), ''],
      [new Uint8Array([0, 15, 16, 255]), '000f10ff'],
      [PICTURES[0].bytes, Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, '0')).join('')],
    ];
    for (const [bytes, hex] of cases) {
      expect(toHex(bytes)).toBe(hex);
      expect(fromHex(hex)).toEqual(bytes);
    }
  });

  const paths = [
    {
      where: 'desktop window',
      host: () => new BackupHost(),
      copyOf: async (host: BackupHost | undefined, name: string) => host!.files.get(name) as Uint8Array,
    },
    {
      where: 'browser',
      host: () => undefined,
      copyOf: async (_host: BackupHost | undefined, name: string) =>
        (await (await import('../src/settings/keptBackups')).readKeptBackup(name)) as Uint8Array,
    },
  ];
  for (const path of paths) {
    it(`in the ${path.where}: the automatic backup carries them, the open database keeps no copy, and a restore puts them back`, async () => {
      const host = path.host();
      const app = await loadApp(host);
      await app.database.initDatabase(PINS);
      await app.core.callCore('setSetting', 'store_name', 'Pictured Shop');
      const images = await import('../src/inventory/productImages');
      await images.writeProductImages(PICTURES);
      const backup = await backupModule();

      const name = await backup.writeAutomaticBackup(new Date(2026, 11, 17, 9, 30, 0));
      expect(name).toBe('Storvane_Backup_2026-12-17_09-30-00.sqlite');
      expect(await app.core.callCore('getBackupPictures')).toEqual([]);
      const copy = await path.copyOf(host, name);
      expect(await app.core.checkBackupImage(copy)).toBeNull();

      // The pictures are lost (a factory reset deletes them), then the backup is restored.
      await new Promise<void>((resolve) => {
        const request = indexedDB.deleteDatabase(images.IMAGE_DB_NAME);
        request.onsuccess = request.onerror = request.onblocked = () => resolve();
      });
      expect(await storedPictures()).toEqual([]);
      const outcome = await backup.restoreFromFile(
        { name, bytes: copy },
        backup.realRestoreSteps(async () => true),
        new Date(2026, 11, 17, 10, 0, 0),
      );
      expect(outcome.kind).toBe('restored');

      const next = await loadApp(host);
      await next.database.initDatabase(PINS);
      expect(await storeName(next)).toBe('ZNT Pictured Shop');
      const restoredBackup = await backupModule();
      expect(await restoredBackup.bringBackPictures()).toBe(2);
      const sortByKey = (list: ReadonlyArray<{ key: string; bytes: Uint8Array }>) =>
        [...list].sort((a, b) => a.key.localeCompare(b.key));
      expect(sortByKey(await storedPictures())).toEqual(sortByKey(PICTURES));
      // Put back once: the restored database no longer holds them.
      expect(await next.core.callCore('getBackupPictures')).toEqual([]);
      expect(await restoredBackup.bringBackPictures()).toBe(0);
    });
  }

  it('a backup made by hand carries them too, and a shop without pictures gets no table', async () => {
    const app = await loadApp();
    await app.database.initDatabase(PINS);
    const offered: Uint8Array[] = [];
    vi.doMock('../src/platform/download', async (original) => ({
      ...(await original<typeof import('../src/platform/download')>()),
      offerDownload: async (blob: Blob) => (offered.push(new Uint8Array(await blob.arrayBuffer())), true),
    }));
    const backup = await backupModule();
    const images = await import('../src/inventory/productImages');
    const picturesIn = async (bytes: Uint8Array) => {
      const probe = await loadApp();
      await probe.core.openImage(bytes, PINS);
      return (await probe.core.callCore('getBackupPictures')).map((p) => p.key).sort();
    };

    expect(await backup.backUpDatabase()).toMatch(/^Storvane_Backup_/);
    await images.writeProductImages(PICTURES);
    expect(await backup.backUpDatabase()).toMatch(/^Storvane_Backup_/);
    vi.doUnmock('../src/platform/download');
    expect(offered).toHaveLength(2);
    expect(await picturesIn(offered[0])).toEqual([]);
    expect(await picturesIn(offered[1])).toEqual(PICTURES.map((p) => p.key).sort());
  });
});
