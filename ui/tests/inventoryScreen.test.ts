// @vitest-environment jsdom
// The stock room over the real core: the adjustment dialog's preview and refusals, and the Items
// tab's search, category filter and delete confirmation.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadApp, PINS } from './helpers';

vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

afterEach(cleanup);

async function shop() {
  const { core } = await loadApp();
  await core.openNew(false, PINS);
  const add = (name: string, brand: string, category: string, stock: number) =>
    core.callCore('addProduct', {
      name,
      short_name: '',
      brand,
      company: '',
      category,
      sub_category: 'Miscellaneous',
      selling_price: 50,
      purchase_price: 30,
      mrp: 60,
      stock_quantity: stock,
      reorder_point: 5,
      uom: 'PC',
      hsn_code: '',
      gst_rate: 0,
      is_quick_add: 0,
    });
  await add('Basmati Rice 5kg', 'India Gate', 'Grocery', 3);
  await add('Bath Soap', 'Mysore Sandal', 'Personal Care', 40);
  await add('Toor Dal 1kg', 'Tata Sampann', 'Grocery', 12);
  const toasts: string[] = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  const product = async (name: string) =>
    ((await core.callCore('getAllProducts')) as Array<{ id: number; name: string; stock_quantity: number }>).find(
      (p) => p.name === name,
    )!;
  return { core, toasts, product };
}

describe('stock adjustment dialog', () => {
  it('previews the result, refuses a removal below zero, and cuts fractions off', async () => {
    const { toasts, product } = await shop();
    const rice = await product('Basmati Rice 5kg');
    const { StockAdjustmentDialog } = await import('../src/inventory/StockAdjustmentDialog');
    const saved = vi.fn();
    render(
      createElement(StockAdjustmentDialog, {
        product: { ...rice, reorder_point: 5, uom: 'PC' },
        onClose: () => undefined,
        onSaved: saved,
      }),
    );
    const dialog = screen.getByRole('dialog', { name: 'Stock Adjustment' });
    const entry = within(dialog).getByPlaceholderText('e.g. +10 or -3');
    const save = within(dialog).getByRole('button', { name: 'Save Adjustment' });
    const after = () => within(dialog).getByTestId('after-stock');

    const cases: Array<[string, string, string, boolean]> = [
      // entry, preview, its tone, save enabled
      ['', '3 PC', 'low', false],
      ['-4', '-1 PC', 'below-zero', false],
      ['-3', '0 PC', 'low', true],
      ['10', '13 PC', 'ok', true],
      ['2.7', '5 PC', 'low', true],
    ];
    for (const [value, preview, tone, enabled] of cases) {
      fireEvent.change(entry, { target: { value } });
      expect(after().textContent, value).toBe(preview);
      expect(after().className, value).toContain(tone);
      expect((save as HTMLButtonElement).disabled, value).toBe(!enabled);
    }
    fireEvent.change(entry, { target: { value: '-4' } });
    expect(within(dialog).getByRole('alert').textContent).toBe('Cannot reduce below zero. Max removal: 3.');

    // 2.7 adds 2, with the chosen reason.
    fireEvent.change(entry, { target: { value: '2.7' } });
    fireEvent.change(within(dialog).getByLabelText('Reason for Adjustment'), { target: { value: 'Return' } });
    fireEvent.click(save);
    await waitFor(() => expect(saved).toHaveBeenCalled());
    expect(toasts).toContain('success: Stock adjusted successfully');
    expect((await product('Basmati Rice 5kg')).stock_quantity).toBe(5);
  });
});

describe('items tab', () => {
  // jsdom lays nothing out; the list draws the rows that fit in a box of this size.
  beforeEach(() => {
    vi.spyOn(Element.prototype, 'clientHeight', 'get').mockReturnValue(800);
    vi.spyOn(Element.prototype, 'clientWidth', 'get').mockReturnValue(1000);
  });
  afterEach(() => vi.restoreAllMocks());

  it('filters by name, barcode or brand in any case and by category, and deletes only after asking', async () => {
    const { core, toasts } = await shop();
    const { InventoryScreen } = await import('../src/inventory/InventoryScreen');
    render(createElement(InventoryScreen));
    const names = async () => {
      await waitFor(() =>
        expect(document.querySelector('.table-empty')?.textContent ?? '').not.toBe('Loading inventory…'),
      );
      return [...document.querySelectorAll('tr.inventory-row')].map((r) => r.getAttribute('data-product'));
    };
    await screen.findByRole('heading', { name: 'Inventory Hub' });
    await waitFor(async () => expect(await names()).toHaveLength(3));

    const search = screen.getByPlaceholderText('Search inventory...');
    const category = screen.getByLabelText('Category');
    const cases: Array<[string, string, string[]]> = [
      ['', '', ['Basmati Rice 5kg', 'Bath Soap', 'Toor Dal 1kg']],
      ['mysore', '', ['Bath Soap']], // the brand only
      ['RICE', '', ['Basmati Rice 5kg']],
      ['', 'Grocery', ['Basmati Rice 5kg', 'Toor Dal 1kg']],
      ['tata', 'Grocery', ['Toor Dal 1kg']],
      ['soap', 'Grocery', []],
    ];
    for (const [text, cat, want] of cases) {
      fireEvent.change(search, { target: { value: text } });
      fireEvent.change(category, { target: { value: cat } });
      await waitFor(async () => expect(await names(), `${text}/${cat}`).toEqual(want));
    }
    fireEvent.change(search, { target: { value: '' } });
    fireEvent.change(category, { target: { value: '' } });

    // Low stock (3 of reorder 5) is red, the rest green.
    await waitFor(async () => expect(await names()).toHaveLength(3));
    const row = (name: string) => document.querySelector(`tr.inventory-row[data-product="${name}"]`) as HTMLElement;
    expect(row('Basmati Rice 5kg').querySelector('.stock')?.className).toContain('low');
    expect(row('Bath Soap').querySelector('.stock')?.className).toContain('ok');

    fireEvent.click(within(row('Bath Soap')).getByRole('button', { name: 'Delete Bath Soap' }));
    const confirm = screen.getByRole('alertdialog', { name: 'Delete Product' });
    expect(confirm.textContent).toContain('Are you sure you want to delete "Bath Soap"? This action cannot be undone.');
    fireEvent.click(within(confirm).getByRole('button', { name: 'Cancel' }));
    expect((await core.callCore('getAllProducts')).length).toBe(3);

    fireEvent.click(within(row('Bath Soap')).getByRole('button', { name: 'Delete Bath Soap' }));
    fireEvent.click(
      within(screen.getByRole('alertdialog', { name: 'Delete Product' })).getByRole('button', { name: 'Delete' }),
    );
    await waitFor(async () => expect(await names()).toEqual(['Basmati Rice 5kg', 'Toor Dal 1kg']));
    expect(toasts).toContain('info: Product removed');
  });
});
