// @vitest-environment jsdom
// The product form over the real core: the save refusals, the tax fields that reach the stored
// row, and typed or scanned barcodes with their detected format and duplicates.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { NewProduct } from '../src/inventory/productService';
import { loadApp, PINS } from './helpers';

// jsdom's URL resolves file: addresses as http:, so the core's folder is given as a path here.
vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

afterEach(() => {
  cleanup();
  vi.doUnmock('../src/inventory/productService');
});

// jsdom has no 2D canvas; the barcode under the field only needs a pixel buffer to paint into.
beforeEach(() => {
  const context = {
    fillStyle: '',
    setTransform() {},
    fillRect() {},
    clearRect() {},
    getImageData: (_x: number, _y: number, w: number, h: number) => ({
      data: new Uint8ClampedArray(w * h * 4),
      width: w,
      height: h,
    }),
    putImageData() {},
  };
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
    () => context as unknown as CanvasRenderingContext2D,
  );
});

const HSN_MESSAGE = 'HSN code must be 4, 6 or 8 digits, or left empty';

const stockProduct = (extra: Partial<NewProduct> = {}): NewProduct => ({
  barcode: '8901234567890',
  barcode_format: 'EAN-13',
  name: 'Tea 250g',
  short_name: 'TEA',
  category: 'Grocery',
  sub_category: 'Beverages',
  purchase_price: 80,
  mrp: 120,
  selling_price: 110,
  stock_quantity: 10,
  reorder_point: 5,
  uom: 'PC',
  hsn_code: '0902',
  gst_rate: 5,
  company: 'Tata',
  brand: 'Tetley',
  is_quick_add: 0,
  ...extra,
});

/**
 * Opens the form over a fresh database holding `existing`; `edit` picks the product to edit by
 * name, else the form adds a new one. `answer` is what the price confirmation replies.
 */
async function openForm({
  existing = [],
  edit,
  answer = false,
  failWrites = false,
}: { existing?: NewProduct[]; edit?: string; answer?: boolean; failWrites?: boolean } = {}) {
  const { core } = await loadApp();
  await core.openNew(false, PINS);
  for (const p of existing) await core.callCore('addProduct', p);
  const confirmDialog = vi.fn(async (_message: string, _title?: string) => answer);
  vi.doMock('../src/shared/confirmDialog', () => ({ confirmDialog }));
  if (failWrites) {
    const refuse = async () => {
      throw new Error('database is locked');
    };
    vi.doMock('../src/inventory/productService', async (original) => ({
      ...(await original<typeof import('../src/inventory/productService')>()),
      addProduct: refuse,
      updateProduct: refuse,
    }));
  }
  const toasts: string[] = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  const products = () => core.callCore('getAllProducts');
  const product = edit ? ((await products()).find((p) => p.name === edit) ?? null) : null;
  const onSaved = vi.fn();
  const onClose = vi.fn();
  const { ProductFormDialog } = await import('../src/inventory/ProductFormDialog');
  render(
    createElement(ProductFormDialog, {
      open: true,
      product,
      categories: ['Grocery'],
      suppliers: [],
      onClose,
      onSaved,
    }),
  );
  if (!edit) await waitFor(() => expect(field('Barcode').value).toMatch(/^SKU[0-9A-Z]+$/));
  return { products, toasts, onSaved, confirmDialog };
}

const field = (label: string) => screen.getByLabelText<HTMLInputElement>(label);
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const save = () => fireEvent.click(screen.getByRole('button', { name: 'Save Product' }));

describe('product form save rules', () => {
  it.each([
    ['a blank name', '   ', '10', 'error: Product name is required'],
    ['a selling price of 0', 'Tea', '0', 'error: Selling price must be greater than ₹0'],
    ['no selling price', 'Tea', '', 'error: Selling price must be greater than ₹0'],
    ['a negative selling price', 'Tea', '-5', 'error: Selling price must be greater than ₹0'],
    ['an unreadable selling price', 'Tea', 'abc', 'error: Selling price must be greater than ₹0'],
  ])('refuses %s and saves nothing', async (_case, name, price, toast) => {
    const { products, toasts, onSaved } = await openForm();
    type('Product Name', name);
    type('Selling Price *', price);
    save();
    await waitFor(() => expect(toasts).toEqual([toast]));
    expect(await products()).toEqual([]);
    expect(onSaved).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog', { name: 'Add New Product' })).toBeTruthy();
  });

  it('asks before saving a unit price above 1,000,000, and a decline saves nothing', async () => {
    const { products, toasts, onSaved, confirmDialog } = await openForm({ answer: false });
    type('Product Name', 'Gold chain');
    type('Selling Price *', '1500000');
    save();
    await waitFor(() => expect(confirmDialog).toHaveBeenCalledTimes(1));
    expect(confirmDialog).toHaveBeenCalledWith(
      `₹${(1500000).toLocaleString()} is unusually high for a unit price. Save anyway?`,
      'Confirm price',
    );
    await waitFor(() => expect(screen.getByRole('button', { name: 'Save Product' })).toHaveProperty('disabled', false));
    expect(await products()).toEqual([]);
    expect(toasts).toEqual([]);
    expect(onSaved).not.toHaveBeenCalled();
  });

  it('saves a price of exactly 1,000,000 without asking, and a higher one once agreed', async () => {
    const { products, toasts, onSaved, confirmDialog } = await openForm({ answer: true });
    type('Product Name', 'Gold chain');
    type('Selling Price *', '1000000');
    save();
    await waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(confirmDialog).not.toHaveBeenCalled();
    // The form stays open here (the screen closes it); a second product needs a code of its own.
    const first = field('Barcode').value;
    fireEvent.click(screen.getByRole('button', { name: 'Regenerate barcode' }));
    await waitFor(() => expect(field('Barcode').value).not.toBe(first));
    type('Product Name', 'Diamond ring');
    type('Selling Price *', '1000000.5');
    save();
    await waitFor(() => expect(onSaved).toHaveBeenCalledTimes(2));
    expect(confirmDialog).toHaveBeenCalledTimes(1);
    expect((await products()).map((p) => [p.name, p.selling_price])).toEqual([
      ['Diamond ring', 1000000.5],
      ['Gold chain', 1000000],
    ]);
    expect(toasts).toEqual(['success: Product added to inventory', 'success: Product added to inventory']);
  });

  it.each([
    ['adding', undefined],
    ['editing', 'Tea 250g'],
  ])('keeps the dialog open with "Failed to save product" when the core refuses the %s', async (_case, edit) => {
    const { products, toasts, onSaved } = await openForm({ existing: [stockProduct()], edit, failWrites: true });
    type('Product Name', 'Green tea');
    type('Selling Price *', '150');
    save();
    await waitFor(() => expect(toasts).toEqual(['error: Failed to save product']));
    expect(onSaved).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Save Product' })).toHaveProperty('disabled', false);
    expect((await products()).map((p) => p.name)).toEqual(['Tea 250g']);
  });
});

describe('product form tax fields', () => {
  it('sends the chosen GST rate, HSN code and unit to a new product', async () => {
    const { products, toasts, onSaved } = await openForm();
    expect([field('GST Rate').value, field('HSN Code').value, field('Unit').value]).toEqual(['0', '', 'PC']);
    const rates = [...screen.getByLabelText<HTMLSelectElement>('GST Rate').options].map((o) => o.text);
    expect(rates).toEqual(['0%', '0.25%', '3%', '5%', '12%', '18%', '28%', '40%']);
    const units = [...screen.getByLabelText<HTMLSelectElement>('Unit').options].map((o) => o.value);
    expect(units).toEqual(['PC', 'KG', 'G', 'L', 'ML', 'M', 'BOX', 'PAIR', 'DOZ']);

    type('Product Name', 'Cotton T-shirt');
    type('Selling Price *', '499');
    type('GST Rate', '18');
    type('HSN Code', ' 6109 ');
    type('Unit', 'PAIR');
    save();
    await waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(await products()).toMatchObject([
      { name: 'Cotton T-shirt', selling_price: 499, gst_rate: 18, hsn_code: '6109', uom: 'PAIR', category: 'General' },
    ]);
    expect(toasts).toEqual(['success: Product added to inventory']);
  });

  it("keeps showing an existing product's stored rate and unit that the lists lack, and updates them", async () => {
    const { products, toasts, onSaved } = await openForm({
      existing: [stockProduct({ gst_rate: 7, uom: 'LTR' })],
      edit: 'Tea 250g',
    });
    expect(screen.getByRole('dialog', { name: 'Edit Product' })).toBeTruthy();
    expect([field('GST Rate').value, field('HSN Code').value, field('Unit').value]).toEqual(['7', '0902', 'LTR']);
    expect(screen.getByRole('option', { name: '7%' })).toBeTruthy();

    type('GST Rate', '12');
    type('HSN Code', '09021010');
    type('Initial Stock', '4');
    save();
    await waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(await products()).toMatchObject([
      { gst_rate: 12, hsn_code: '09021010', uom: 'LTR', stock_quantity: 4, barcode: '8901234567890', brand: 'Tetley' },
    ]);
    expect(toasts).toEqual(['success: Product updated successfully']);
  });

  it.each(['610', '61091', '6109100', '61O9', '610910001'])(
    'refuses the HSN code %s with a message beside the field',
    async (hsn) => {
      const { products, toasts, onSaved } = await openForm();
      type('Product Name', 'Cotton T-shirt');
      type('Selling Price *', '499');
      type('HSN Code', hsn);
      const note = screen.getByRole('alert');
      expect(note.textContent).toBe(HSN_MESSAGE);
      expect(field('HSN Code').getAttribute('aria-describedby')).toBe(note.id);
      save();
      await waitFor(() => expect(toasts).toEqual([`error: ${HSN_MESSAGE}`]));
      expect(await products()).toEqual([]);
      expect(onSaved).not.toHaveBeenCalled();
    },
  );
});

describe('product form barcode', () => {
  it.each([
    ['8901234567890', 'EAN-13'],
    ['  8901234567890 ', 'EAN-13'],
    ['036000291452', 'UPC-A'],
    ['96385074', 'EAN-8'],
    ['8901234567891', 'CODE128'],
    ['abc-12', 'CODE128'],
  ])('a typed %j sets the format to %s, which is stored with the code', async (code, format) => {
    const { products, onSaved } = await openForm();
    type('Product Name', 'Biscuits');
    type('Selling Price *', '30');
    type('Barcode', code);
    await waitFor(() => expect(field('Barcode Format').value).toBe(format));
    expect(screen.queryByRole('alert')).toBeNull();
    save();
    await waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(await products()).toMatchObject([{ barcode: code.trim(), barcode_format: format }]);
  });

  it('stores a code saved at once, before its check has answered, in its detected format', async () => {
    const { products, onSaved } = await openForm();
    type('Product Name', 'Biscuits');
    type('Selling Price *', '30');
    type('Barcode', '96385074');
    save();
    await waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(await products()).toMatchObject([{ barcode: '96385074', barcode_format: 'EAN-8' }]);
  });

  it('refuses a code another product has, beside the field and on saving', async () => {
    const { products, toasts, onSaved } = await openForm({ existing: [stockProduct()] });
    type('Product Name', 'Green tea');
    type('Selling Price *', '150');
    type('Barcode', '8901234567890');
    const message = 'Barcode 8901234567890 is already used by Tea 250g';
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(message));
    save();
    await waitFor(() => expect(toasts).toEqual([`error: ${message}`]));
    expect((await products()).map((p) => p.name)).toEqual(['Tea 250g']);
    expect(onSaved).not.toHaveBeenCalled();
  });

  it('refuses a code outside the catalogue character set', async () => {
    const { products, toasts } = await openForm();
    type('Product Name', 'Biscuits');
    type('Selling Price *', '30');
    type('Barcode', 'AB_12');
    const message = 'A barcode has up to 48 letters, digits, spaces or - . $ / + % characters';
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(message));
    save();
    await waitFor(() => expect(toasts).toEqual([`error: ${message}`]));
    expect(await products()).toEqual([]);
  });

  it('draws one of our codes again after a typed one, in the detected format', async () => {
    await openForm();
    type('Barcode', '8901234567890');
    await waitFor(() => expect(field('Barcode Format').value).toBe('EAN-13'));
    fireEvent.click(screen.getByRole('button', { name: 'Regenerate barcode' }));
    await waitFor(() => expect(field('Barcode').value).not.toBe('8901234567890'));
    expect(field('Barcode').value).toMatch(/^\d{13}$/);
    type('Barcode Format', 'CODE128');
    await waitFor(() => expect(field('Barcode').value).toMatch(/^SKU/));
  });

  it("keeps an existing product's code when its format is switched, and refuses to save the mismatch", async () => {
    const { products, toasts, onSaved } = await openForm({
      existing: [stockProduct({ barcode: 'SKU12345', barcode_format: 'CODE128' })],
      edit: 'Tea 250g',
    });
    type('Barcode Format', 'EAN-13');
    expect(field('Barcode').value).toBe('SKU12345');
    save();
    const message = 'SKU12345 is not a valid EAN-13 code';
    await waitFor(() => expect(toasts).toEqual([`error: ${message}`]));
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(onSaved).not.toHaveBeenCalled();
    expect(await products()).toMatchObject([{ barcode: 'SKU12345', barcode_format: 'CODE128' }]);
  });
});

describe('product form labels', () => {
  it("opens the label preview with the form's current values and format", async () => {
    await openForm();
    type('Product Name', 'Masala chai');
    type('Barcode', '96385074');
    await waitFor(() => expect(field('Barcode Format').value).toBe('EAN-8'));
    fireEvent.click(screen.getByRole('button', { name: 'Labels' }));
    const preview = screen.getByRole('dialog', { name: 'Label Preview' });
    expect(within(preview).getByTestId('label-card').textContent).toContain('Masala chai');
    expect(within(preview).getByText(/· EAN-8$/)).toBeTruthy();
    fireEvent.click(within(preview).getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog', { name: 'Label Preview' })).toBeNull();
    expect(field('Product Name').value).toBe('Masala chai');
  });
});
