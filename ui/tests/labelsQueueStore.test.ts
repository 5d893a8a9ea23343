// The label preferences and bulk queue: their stored record, merging by product, and a reload.
import { describe, expect, it, vi } from 'vitest';
import type { QueueEntry } from '../src/labels/labelSettingsStore';

const KEY = 'storvane-label-settings';

const entry = (productId: number, quantity: number, extra: Partial<QueueEntry> = {}): QueueEntry => ({
  productId,
  name: `Product ${productId}`,
  barcode: `89012345${productId}`,
  sku: `P${productId}`,
  quantity,
  selling_price: 90,
  mrp: 100,
  ...extra,
});

const load = async () => (await import('../src/labels/labelSettingsStore')).labelSettingsStore;
interface StoredRecord {
  version: number;
  state: Record<string, unknown> & { printQueue: QueueEntry[] };
}
const stored = () => JSON.parse(localStorage.getItem(KEY) ?? 'null') as StoredRecord;

const DEFAULTS = {
  printerTarget: 'BROWSER',
  paperSize: '50x25',
  showLogo: true,
  showMRP: true,
  showQR: false,
  showShelfLocation: false,
  printQueue: [],
};

describe('label settings store', () => {
  it('keeps the whole record as {state, version: 0} after each change', async () => {
    const store = await load();
    store.addItemToQueue(entry(7, 2));
    expect(stored()).toEqual({ version: 0, state: { ...DEFAULTS, printQueue: [entry(7, 2)] } });
    store.setPrinterTarget('NETWORK');
    store.setPaperSize('A4');
    store.setToggle('showQR', true);
    store.setToggle('showLogo', false);
    expect(stored()).toEqual({
      version: 0,
      state: {
        ...DEFAULTS,
        printerTarget: 'NETWORK',
        paperSize: 'A4',
        showQR: true,
        showLogo: false,
        printQueue: [entry(7, 2)],
      },
    });
  });

  it('merges a product queued twice and keeps others in order', async () => {
    const store = await load();
    store.addItemToQueue(entry(1, 1));
    store.addItemToQueue(entry(2, 5));
    store.addItemToQueue(entry(1, 3, { name: 'Renamed' }));
    expect(store.state.printQueue).toEqual([entry(1, 4), entry(2, 5)]);
    expect(stored().state.printQueue).toEqual([entry(1, 4), entry(2, 5)]);
  });

  it.each([
    ['0', 0, 1],
    ['a negative number', -4, 1],
    ['not a number', Number.NaN, 1],
    ['a fraction', 2.7, 2],
    ['a count', 12, 12],
  ])('sets a quantity of %s to the right count', async (_, given, expected) => {
    const store = await load();
    store.addItemToQueue(entry(1, 3));
    store.addItemToQueue(entry(2, 3));
    store.updateItemQuantity(2, given);
    expect(store.state.printQueue.map((e) => e.quantity)).toEqual([3, expected]);
    expect(stored().state.printQueue[1].quantity).toBe(expected);
  });

  it('removes one product and clears the queue, storing each change', async () => {
    const store = await load();
    for (const id of [1, 2, 3]) store.addItemToQueue(entry(id, id));
    store.removeItemFromQueue(2);
    expect(stored().state.printQueue.map((e: QueueEntry) => e.productId)).toEqual([1, 3]);
    store.clearQueue();
    expect(stored().state.printQueue).toEqual([]);
  });

  it('comes back after a reload of the application', async () => {
    const before = await load();
    before.addItemToQueue(entry(4, 2));
    before.setPaperSize('38x25');
    before.setToggle('showShelfLocation', true);

    // A fresh module reads the record back from storage.
    vi.resetModules();
    const after = await load();
    expect(after).not.toBe(before);
    expect(after.state).toMatchObject({
      ...DEFAULTS,
      paperSize: '38x25',
      showShelfLocation: true,
      printQueue: [entry(4, 2)],
    });
    after.addItemToQueue(entry(4, 1));
    expect(after.state.printQueue).toEqual([entry(4, 3)]);
  });

  it.each([
    ['text that is not JSON', '{not json', DEFAULTS],
    ['a record without state', JSON.stringify({ version: 0 }), DEFAULTS],
    [
      'fields of the wrong kind',
      JSON.stringify({ version: 0, state: { printerTarget: 'FAX', paperSize: 7, showQR: 'yes', printQueue: 'none' } }),
      DEFAULTS,
    ],
    [
      'some good fields',
      JSON.stringify({
        version: 0,
        state: { showMRP: false, printQueue: [entry(9, 0), { name: 'no id' }, entry(9, 5)] },
      }),
      { ...DEFAULTS, showMRP: false, printQueue: [entry(9, 1)] },
    ],
  ])('lays %s over the defaults', async (_, text, expected) => {
    localStorage.setItem(KEY, text);
    const store = await load();
    expect(store.state).toMatchObject(expected);
  });
});
