// @vitest-environment jsdom
// The bulk label screen, the label settings screen and the preview dialog, with products and the
// print path replaced.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Product } from '../src/inventory/productService';

afterEach(cleanup);

const product = (id: number, name: string, extra: Partial<Product> = {}) =>
  ({ id, name, barcode: `890100000${id}`, short_name: `S${id}`, selling_price: 90, mrp: 100, ...extra }) as Product;

const CATALOGUE = [
  product(1, 'Tea 250g'),
  product(2, 'Tea Masala', { barcode: null }),
  product(3, 'Teak Polish', { barcode: null, short_name: '' }),
];

async function setUp() {
  vi.useFakeTimers({ now: 0, shouldAdvanceTime: false });
  const handed: Array<{ at: number; html: string }> = [];
  const printHtml = vi.fn((html: string) => void handed.push({ at: Date.now(), html }));
  vi.doMock('../src/platform/print', async (original) => ({
    ...(await original<typeof import('../src/platform/print')>()),
    printHtml,
  }));
  const searchProducts = vi.fn(async (text: string) =>
    CATALOGUE.filter((p) => p.name.toLowerCase().includes(text.toLowerCase())),
  );
  vi.doMock('../src/inventory/productService', async (original) => ({
    ...(await original<typeof import('../src/inventory/productService')>()),
    searchProducts,
  }));
  const toasts: string[] = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  const { labelSettingsStore } = await import('../src/labels/labelSettingsStore');
  return { handed, searchProducts, toasts, labelSettingsStore };
}

const tick = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

type Store = Awaited<ReturnType<typeof setUp>>['labelSettingsStore'];
const QUEUED_TEA = {
  productId: 1,
  name: 'Tea 250g',
  barcode: 'T1',
  sku: null,
  quantity: 2,
  selling_price: 90,
  mrp: 100,
};

describe('bulk label print screen', () => {
  it('searches 300 ms after the last keystroke, and adds a result to the queue', async () => {
    const { searchProducts, labelSettingsStore } = await setUp();
    const { LabelPrintScreen } = await import('../src/labels/LabelPrintScreen');
    render(createElement(LabelPrintScreen));
    const search = screen.getByPlaceholderText<HTMLInputElement>('Search by name, barcode or SKU...');
    expect(document.activeElement).toBe(search);

    fireEvent.change(search, { target: { value: ' t ' } });
    await tick(400);
    expect(searchProducts).not.toHaveBeenCalled();

    fireEvent.change(search, { target: { value: ' te' } });
    await tick(200);
    fireEvent.change(search, { target: { value: ' tea ' } });
    await tick(299);
    expect(searchProducts).not.toHaveBeenCalled();
    await tick(1);
    expect(searchProducts.mock.calls).toEqual([['tea']]);

    // Below the name: the barcode, else the short name, else "No barcode".
    const results = within(screen.getByRole('list', { name: 'Search results' }));
    expect(results.getAllByRole('button').map((b) => b.textContent)).toEqual([
      'Tea 250g8901000001',
      'Tea MasalaS2',
      'Teak PolishNo barcode',
    ]);
    fireEvent.click(results.getByRole('button', { name: /Tea Masala/ }));
    expect(search.value).toBe('');
    expect(labelSettingsStore.state.printQueue).toEqual([
      { productId: 2, name: 'Tea Masala', barcode: null, sku: 'S2', quantity: 1, selling_price: 90, mrp: 100 },
    ]);
    expect(screen.getByText('1 Products')).toBeTruthy();

    fireEvent.change(search, { target: { value: 'soap' } });
    await tick(300);
    expect(screen.getByText('No products found for "soap"')).toBeTruthy();
  });

  it('prints a batch of 2 + 3 labels as 5 documents 300 ms apart, in Code 128, then empties the queue', async () => {
    const { handed, toasts, labelSettingsStore } = await setUp();
    // An EAN-13 product whose code is not valid EAN-13 still prints bars here: always Code 128.
    labelSettingsStore.addItemToQueue({
      productId: 1,
      name: 'Tea 250g',
      barcode: '5901234123458',
      sku: 'T',
      quantity: 2,
      selling_price: 90,
      mrp: 100,
    });
    labelSettingsStore.addItemToQueue({
      productId: 2,
      name: 'Rice',
      barcode: null,
      sku: null,
      quantity: 3,
      selling_price: 60,
      mrp: 60,
    });
    const { LabelPrintScreen } = await import('../src/labels/LabelPrintScreen');
    render(createElement(LabelPrintScreen));
    expect(screen.getByText('2 Products')).toBeTruthy();
    const row = within(screen.getByRole('row', { name: /Rice/ }));
    expect(row.getByText('N/A')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Print Batch (5 labels)' }));
    await tick(0);
    expect(toasts).toEqual(['info: Printing 5 labels...']);
    await tick(1200);
    expect(handed.map((h) => h.at)).toEqual([0, 300, 600, 900, 1200]);
    expect(handed.map((h) => h.html.includes('barcode unavailable'))).toEqual([false, false, true, true, true]);
    expect(toasts).toEqual(['info: Printing 5 labels...']);
    expect(labelSettingsStore.state.printQueue).toHaveLength(2);
    await tick(300);
    await tick(1); // toasts arrive on the next task
    expect(toasts).toEqual(['info: Printing 5 labels...', 'success: Print job completed']);
    expect(labelSettingsStore.state.printQueue).toEqual([]);
    expect(screen.getByText('Queue is empty')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Print Batch (0 labels)' }).hasAttribute('disabled')).toBe(true);
    expect(screen.getByRole('button', { name: 'Clear Queue' }).hasAttribute('disabled')).toBe(true);
  });

  it('keeps a product added while the batch prints for the next batch', async () => {
    const { handed, labelSettingsStore } = await setUp();
    labelSettingsStore.addItemToQueue({
      productId: 1,
      name: 'Tea 250g',
      barcode: 'T1',
      sku: null,
      quantity: 2,
      selling_price: 90,
      mrp: 100,
    });
    const { LabelPrintScreen } = await import('../src/labels/LabelPrintScreen');
    render(createElement(LabelPrintScreen));
    fireEvent.click(screen.getByRole('button', { name: 'Print Batch (2 labels)' }));
    await tick(100);
    labelSettingsStore.addItemToQueue({
      productId: 5,
      name: 'Soap',
      barcode: 'S5',
      sku: null,
      quantity: 4,
      selling_price: 30,
      mrp: 30,
    });
    await tick(600);
    expect(handed).toHaveLength(2);
    expect(labelSettingsStore.state.printQueue.map((e) => [e.name, e.quantity])).toEqual([['Soap', 4]]);
    expect(screen.getByRole('button', { name: 'Print Batch (4 labels)' }).hasAttribute('disabled')).toBe(false);
  });

  it.each([
    ['added again', (s: Store) => s.addItemToQueue({ ...QUEUED_TEA, quantity: 3 }), [['Tea 250g', 3]]],
    ['raised', (s: Store) => s.updateItemQuantity(1, 6), [['Tea 250g', 4]]],
    ['lowered below what printed', (s: Store) => s.updateItemQuantity(1, 1), []],
  ] as const)('takes only the printed labels off a product %s while the batch prints', async (_, change, left) => {
    const { handed, labelSettingsStore } = await setUp();
    labelSettingsStore.addItemToQueue(QUEUED_TEA);
    const { LabelPrintScreen } = await import('../src/labels/LabelPrintScreen');
    render(createElement(LabelPrintScreen));
    fireEvent.click(screen.getByRole('button', { name: 'Print Batch (2 labels)' }));
    await tick(100);
    change(labelSettingsStore);
    await tick(600);
    expect(handed).toHaveLength(2);
    expect(labelSettingsStore.state.printQueue.map((e) => [e.name, e.quantity])).toEqual(left);
  });

  it('edits a quantity, unreadable entries counting as 1, removes and clears', async () => {
    const { labelSettingsStore } = await setUp();
    for (const id of [1, 2])
      labelSettingsStore.addItemToQueue({ ...CATALOGUE[id - 1], productId: id, sku: null, barcode: null, quantity: 2 });
    const { LabelPrintScreen } = await import('../src/labels/LabelPrintScreen');
    render(createElement(LabelPrintScreen));
    const qty = screen.getByLabelText<HTMLInputElement>('Quantity of Tea 250g');
    fireEvent.change(qty, { target: { value: '7' } });
    expect(screen.getByRole('button', { name: 'Print Batch (9 labels)' })).toBeTruthy();
    fireEvent.change(qty, { target: { value: '' } });
    expect(qty.value).toBe('1');
    fireEvent.click(screen.getByRole('button', { name: 'Remove Tea 250g' }));
    expect(labelSettingsStore.state.printQueue.map((e) => e.productId)).toEqual([2]);
    fireEvent.click(screen.getByRole('button', { name: 'Clear Queue' }));
    expect(labelSettingsStore.state.printQueue).toEqual([]);
  });
});

describe('label settings screen', () => {
  it('stores each choice at once', async () => {
    await setUp();
    const { LabelSettingsScreen } = await import('../src/labels/LabelSettingsScreen');
    render(createElement(LabelSettingsScreen));
    const stored = () =>
      (JSON.parse(localStorage.getItem('storvane-label-settings') ?? '{}') as { state?: Record<string, unknown> })
        .state;
    expect(screen.getByLabelText<HTMLInputElement>('Browser Print (System Default)').checked).toBe(true);
    fireEvent.click(screen.getByLabelText('Network IP (Socket)'));
    fireEvent.click(screen.getByLabelText('A4 Sheet (Laser/Inkjet)'));
    fireEvent.click(screen.getByRole('switch', { name: /Show QR Code/ }));
    fireEvent.click(screen.getByRole('switch', { name: /Show Store Logo/ }));
    expect(stored()).toMatchObject({
      printerTarget: 'NETWORK',
      paperSize: 'A4',
      showQR: true,
      showLogo: false,
      showMRP: true,
    });
  });
});

describe('label preview dialog', () => {
  const TEA = {
    name: 'Tea <b>250g</b>',
    barcode: '5901234123458',
    category: 'Beverages',
    selling_price: 0,
    selling_price_1: 90,
    mrp: 100,
  };

  async function open(settings: Record<string, string> = {}) {
    const env = await setUp();
    const { useSettingsStore } = await import('../src/data/settingsStore');
    useSettingsStore.setState((s) => ({ settings: { ...s.settings, ...settings } }));
    const { labelJobQueue } = await import('../src/labels/labelJobs');
    const { LabelPreviewDialog } = await import('../src/labels/LabelPreviewDialog');
    const onClose = vi.fn();
    render(createElement(LabelPreviewDialog, { product: TEA, format: 'EAN-13', onClose }));
    return { ...env, labelJobQueue, onClose, card: screen.getByTestId('label-card') };
  }

  it.each([
    ['defaults', {}, '₹90₹100', false],
    ['price switched off', { label_show_price: '0' }, '', false],
    ['MRP switched off', { label_show_mrp: '0' }, '₹90', false],
    ['category on', { label_show_category: '1' }, '₹90₹100', true],
  ])('shows the label with %s', async (_, settings, prices, category) => {
    const { card } = await open(settings);
    expect(card.textContent).toBe(`ZNT StorvaneTea <b>250g</b>${category ? 'Beverages' : ''}5901234123458${prices}`);
    expect(screen.getByText('58mm × 30mm · EAN-13')).toBeTruthy();
  });

  it('keeps the spin buttons within 1 to 999', async () => {
    await open();
    const qty = screen.getByLabelText<HTMLInputElement>('Qty:');
    fireEvent.change(qty, { target: { value: '998' } });
    qty.stepUp(5);
    expect(qty.value).toBe('999');
    fireEvent.change(qty, { target: { value: '2' } });
    qty.stepDown(5);
    expect(qty.value).toBe('1');
  });

  it('prints one label now, whatever the quantity, without bars for an invalid EAN-13', async () => {
    const { handed, onClose } = await open();
    fireEvent.change(screen.getByLabelText('Qty:'), { target: { value: '3' } });
    fireEvent.click(screen.getByRole('button', { name: 'Print Now' }));
    expect(handed).toHaveLength(1);
    expect(handed[0].html).toContain('barcode unavailable');
    expect(handed[0].html).toContain('Tea &lt;b&gt;250g&lt;/b&gt;');
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each([
    ['3', 'Add 3x to Queue', 3],
    ['0', 'Add to Queue', 1],
    ['', 'Add to Queue', 1],
    ['999', 'Add 999x to Queue', 999],
    ['1000', 'Add 999x to Queue', 999],
    ['250000', 'Add 999x to Queue', 999],
  ])('queues a job for a quantity of "%s" and closes', async (text, button, quantity) => {
    const { labelJobQueue, onClose } = await open();
    fireEvent.change(screen.getByLabelText('Qty:'), { target: { value: text } });
    if (quantity === 999) expect(screen.getByLabelText<HTMLInputElement>('Qty:').value).toBe('999');
    fireEvent.click(screen.getByRole('button', { name: button }));
    expect(labelJobQueue.queue).toEqual([
      {
        productId: '5901234123458',
        name: 'Tea <b>250g</b>',
        barcode: '5901234123458',
        format: 'EAN-13',
        quantity,
        selling_price: 90,
        mrp: 100,
      },
    ]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
