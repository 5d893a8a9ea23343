import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { SettingRow } from '../src/data/settingsService';
import { loadApp, PINS } from './helpers';

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: Error): void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<T>((ok, fail) => ((resolve = ok), (reject = fail)));
  return { promise, resolve, reject };
}

const service = vi.hoisted(() => ({
  getSettings: vi.fn<() => Promise<SettingRow[]>>(),
  setSetting: vi.fn<(key: string, value: string) => Promise<string>>(),
}));

async function storeWith(rows: SettingRow[] | Error) {
  vi.doMock('../src/data/settingsService', () => service);
  service.getSettings
    .mockReset()
    .mockImplementation(() => (rows instanceof Error ? Promise.reject(rows) : Promise.resolve(rows)));
  service.setSetting.mockReset();
  const { useSettingsStore, settingsStore } = await import('../src/data/settingsStore');
  return { useSettingsStore, settingsStore };
}

describe('settings store', () => {
  it.each([
    ['label_width', [], '58'],
    ['store_name', [], 'ZNT Storvane'],
    ['currency_symbol', [], '₹'],
    ['store_phone', [], undefined],
    ['daily_report_time', [{ key: 'daily_report_time', value: null }], '20:00'],
    ['gstin', [{ key: 'gstin', value: '29ABCDE1234F1Z5' }], '29ABCDE1234F1Z5'],
    ['store_address', [{ key: 'store_address', value: '' }], ''],
    ['custom_key', [{ key: 'custom_key', value: 'kept' }], 'kept'],
    ['constructor', [], undefined],
  ] as Array<[string, SettingRow[], string | undefined]>)(
    'get(%s) with rows %j answers %s',
    async (key, rows, expected) => {
      const { settingsStore } = await storeWith(rows);
      await settingsStore.load();
      expect(settingsStore.get(key)).toBe(expected);
    },
  );

  it('answers the defaults before load and marks itself loaded afterwards', async () => {
    const { settingsStore, useSettingsStore } = await storeWith([{ key: 'label_width', value: '40' }]);
    expect(useSettingsStore.getState().loaded).toBe(false);
    expect(settingsStore.get('label_width')).toBe('58');
    await settingsStore.load();
    expect(useSettingsStore.getState().loaded).toBe(true);
    expect(settingsStore.get('label_width')).toBe('40');
  });

  it('a failing load keeps the defaults, sets loaded and does not fail', async () => {
    const { settingsStore, useSettingsStore } = await storeWith(
      new Error('Database not initialized. Call initDatabase() first.'),
    );
    await expect(settingsStore.load()).resolves.toBeUndefined();
    expect(useSettingsStore.getState().loaded).toBe(true);
    expect(settingsStore.get('auto_report')).toBe('true');
  });

  it('setSetting changes the map only after the write succeeded, with the value the core stored', async () => {
    const { settingsStore } = await storeWith([]);
    await settingsStore.load();
    const write = deferred<string>();
    service.setSetting.mockReturnValueOnce(write.promise);

    const pending = settingsStore.setSetting('store_name', '  Corner Shop ');
    expect(service.setSetting).toHaveBeenCalledWith('store_name', '  Corner Shop ');
    expect(settingsStore.get('store_name')).toBe('ZNT Storvane');
    write.resolve('ZNT Corner Shop');
    await pending;
    expect(settingsStore.get('store_name')).toBe('ZNT Corner Shop');
  });

  it('a failed write is passed on and leaves the map unchanged', async () => {
    const { settingsStore } = await storeWith([{ key: 'label_height', value: '25' }]);
    await settingsStore.load();
    service.setSetting.mockRejectedValueOnce(new Error('disk I/O error'));
    await expect(settingsStore.setSetting('label_height', '40')).rejects.toThrow('disk I/O error');
    expect(settingsStore.get('label_height')).toBe('25');
  });

  it('two writes of one key end with the later value', async () => {
    const { settingsStore } = await storeWith([]);
    service.setSetting.mockImplementation(async (_key, value) => value);
    await Promise.all([settingsStore.setSetting('label_width', '50'), settingsStore.setSetting('label_width', '62')]);
    expect(settingsStore.get('label_width')).toBe('62');
  });
});

describe('settings store over the core', () => {
  beforeEach(() => vi.doUnmock('../src/data/settingsService'));

  it.each([
    ['ZNT Corner Shop', 'ZNT Corner Shop'],
    ['Corner Shop', 'ZNT Corner Shop'],
    ['Znt', 'ZNT Znt'],
    ['   ', 'ZNT'],
  ])('store_name %j is kept as %j in the table and in memory', async (typed, stored) => {
    const { database, core } = await loadApp();
    await database.initDatabase(PINS);
    const { settingsStore } = await import('../src/data/settingsStore');
    await settingsStore.load();

    await settingsStore.setSetting('store_name', typed);

    expect(settingsStore.get('store_name')).toBe(stored);
    const rows = await core.callCore('getSettings');
    expect(rows.find((r) => r.key === 'store_name')?.value).toBe(stored);
  });
});
