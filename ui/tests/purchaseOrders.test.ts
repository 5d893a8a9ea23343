// @vitest-environment jsdom
// The Suppliers and Purchases tabs over the real core: what the forms keep, what is asked before a
// removal, and what a goods receipt writes and queues for labels.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createElement } from 'react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ReceiptLine } from '../src/inventory/purchaseOrderService';
import { loadApp, PINS } from './helpers';

// jsdom's URL resolves file: addresses as http:, so the core's folder is given as a path here.
vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

// Every receipt the screen asks for, passed on to the real core. Mocked modules outlive the
// module reset between tests, so each call reaches the current test's core afresh.
const receipts = vi.hoisted(() => [] as Array<[number, ReceiptLine[]]>);
vi.mock('../src/inventory/purchaseOrderService', async (importOriginal) => {
  type Service = typeof import('../src/inventory/purchaseOrderService');
  const current = () => vi.importActual<Service>('../src/inventory/purchaseOrderService');
  return {
    ...(await importOriginal<Service>()),
    getPurchaseOrders: async () => (await current()).getPurchaseOrders(),
    createPurchaseOrder: async (...a: Parameters<Service['createPurchaseOrder']>) =>
      (await current()).createPurchaseOrder(...a),
    getPurchaseOrderItems: async (id: number) => (await current()).getPurchaseOrderItems(id),
    receivePurchaseOrder: async (orderId: number, lines: ReceiptLine[]) => {
      receipts.push([orderId, structuredClone(lines)]);
      return (await current()).receivePurchaseOrder(orderId, lines);
    },
  };
});

beforeEach(() => {
  receipts.length = 0;
});
afterEach(cleanup);

const PRODUCT = {
  short_name: '',
  category: 'General',
  sub_category: 'Miscellaneous',
  stock_quantity: 2,
  reorder_point: 5,
  uom: 'PC',
  hsn_code: '',
  gst_rate: 0,
  company: '',
  brand: '',
  is_quick_add: 0,
};

async function openApp() {
  const { core } = await loadApp();
  await core.openNew(false, PINS);
  const toasts: string[] = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  return { call: core.callCore, toasts };
}

function renderAt(panel: Parameters<typeof createElement>[0]) {
  return render(
    createElement(
      MemoryRouter,
      { initialEntries: ['/inventory'] },
      createElement(
        Routes,
        null,
        createElement(Route, { path: '/inventory', element: createElement(panel) }),
        createElement(Route, { path: '/labels', element: createElement('h1', null, 'Bulk Label Print') }),
      ),
    ),
  );
}

/** Two products on one order from a fresh supplier: 10 of the tea, 3 of the rice. */
async function orderOfTwo() {
  const app = await openApp();
  const tea = await app.call('addProduct', {
    ...PRODUCT,
    name: 'Assam Tea 250g',
    short_name: 'TEA250',
    barcode: '8901234567892',
    purchase_price: 80,
    mrp: 140,
    selling_price: 125,
  });
  const rice = await app.call('addProduct', {
    ...PRODUCT,
    name: 'Basmati Rice 1kg',
    barcode: 'RICE-1KG',
    purchase_price: 90,
    mrp: 160,
    selling_price: 150,
  });
  await app.call('addSupplier', { name: 'Ganga Traders', phone: '9812345678', contact_person: 'Mohan' });
  const [supplier] = await app.call('getActiveSuppliers');
  await app.call('createPurchaseOrder', {
    supplier_id: supplier.id,
    items: [
      { product_id: tea, quantity: 10, purchase_price: 80 },
      { product_id: rice, quantity: 3, purchase_price: 90 },
    ],
  });
  const [order] = await app.call('getPurchaseOrders');
  const poItems = await app.call('getPurchaseOrderItems', order.id);
  const { PurchaseOrdersPanel } = await import('../src/inventory/PurchaseOrdersPanel');
  renderAt(PurchaseOrdersPanel);
  const row = await screen.findByRole('row', { name: new RegExp(`#PO-${1000 + order.id}`) });
  const stock = async (id: number) => (await app.call('getAllProducts')).find((p) => p.id === id)?.stock_quantity;
  const queue = async () => (await import('../src/labels/labelSettingsStore')).labelSettingsStore.state.printQueue;
  return { ...app, tea, rice, order, poItems, row, stock, queue };
}

async function openReceipt(row: HTMLElement) {
  fireEvent.click(within(row).getByRole('button', { name: 'GRN' }));
  return screen.findByRole('dialog', { name: /GOODS RECEIVED NOTE/ });
}

const field = (scope: HTMLElement, label: string) => within(scope).getByLabelText<HTMLInputElement>(label);

describe('goods receipt', () => {
  it('refuses a negative quantity beside the field and receives nothing', async () => {
    const { row, tea, order, stock, queue, call } = await orderOfTwo();
    const dialog = await openReceipt(row);
    expect(within(dialog).getByText(`Order #PO-${1000 + order.id}`)).toBeTruthy();

    const now = field(dialog, 'Now Receiving of Assam Tea 250g');
    fireEvent.change(now, { target: { value: '-4' } });
    const message = within(dialog).getByRole('alert');
    expect(message.textContent).toMatch(/negative/);
    expect(now.getAttribute('aria-describedby')).toBe(message.id);
    const approve = within(dialog).getByRole('button', { name: /Approve & Update Stock/ });
    expect((approve as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(approve);

    expect(receipts).toEqual([]);
    expect(await stock(tea)).toBe(2);
    expect((await call('getPurchaseOrderItems', order.id)).map((i) => i.received_quantity)).toEqual([0, 0]);
    expect(await queue()).toEqual([]);
    expect(screen.getByRole('dialog', { name: /GOODS RECEIVED NOTE/ })).toBeTruthy();

    // Corrected, the refusal goes and the receipt can be approved.
    fireEvent.change(now, { target: { value: '4' } });
    expect(within(dialog).queryByRole('alert')).toBeNull();
    expect((approve as HTMLButtonElement).disabled).toBe(false);
  });

  it('receives part of an order, queues labels for the received lines only and moves to the label screen', async () => {
    const { row, tea, rice, order, poItems, stock, queue, toasts, call } = await orderOfTwo();
    const dialog = await openReceipt(row);
    // Each line starts at what is still missing.
    expect(field(dialog, 'Now Receiving of Assam Tea 250g').value).toBe('10');
    expect(field(dialog, 'Now Receiving of Basmati Rice 1kg').value).toBe('3');

    fireEvent.change(field(dialog, 'Now Receiving of Assam Tea 250g'), { target: { value: '4' } });
    fireEvent.change(field(dialog, 'Unit Price of Assam Tea 250g'), { target: { value: '82.5' } });
    fireEvent.change(field(dialog, 'Now Receiving of Basmati Rice 1kg'), { target: { value: '0' } });
    fireEvent.change(field(dialog, 'Unit Price of Basmati Rice 1kg'), { target: { value: '95' } });
    fireEvent.click(within(dialog).getByRole('button', { name: /Approve & Update Stock/ }));

    await screen.findByRole('heading', { name: 'Bulk Label Print' });
    const [teaLine, riceLine] = poItems;
    expect(receipts).toEqual([
      [
        order.id,
        [
          { id: teaLine.id, received: 4, product_id: tea, purchase_price: 82.5 },
          { id: riceLine.id, received: 0, product_id: rice, purchase_price: 95 },
        ],
      ],
    ]);
    expect(await queue()).toEqual([
      {
        productId: tea,
        name: 'Assam Tea 250g',
        barcode: '8901234567892',
        sku: 'TEA250',
        quantity: 4,
        selling_price: 125,
        mrp: 140,
      },
    ]);
    expect([await stock(tea), await stock(rice)]).toEqual([6, 2]);
    expect((await call('getPurchaseOrders'))[0].status).toBe('DRAFT');
    await waitFor(() => expect(toasts).toEqual(['success: Inventory updated successfully']));
  });

  it('with nothing received only updates the prices, queues no labels and stays on the order list', async () => {
    const { row, rice, order, call, queue, toasts } = await orderOfTwo();
    const dialog = await openReceipt(row);
    fireEvent.change(field(dialog, 'Now Receiving of Assam Tea 250g'), { target: { value: '' } });
    fireEvent.change(field(dialog, 'Now Receiving of Basmati Rice 1kg'), { target: { value: '0' } });
    fireEvent.change(field(dialog, 'Unit Price of Basmati Rice 1kg'), { target: { value: '97' } });
    fireEvent.click(within(dialog).getByRole('button', { name: /Approve & Update Stock/ }));

    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(receipts.map(([, lines]) => lines.map((l) => l.received))).toEqual([[0, 0]]);
    expect((await call('getAllProducts')).find((p) => p.id === rice)?.purchase_price).toBe(97);
    expect(await queue()).toEqual([]);
    expect(screen.queryByRole('heading', { name: 'Bulk Label Print' })).toBeNull();
    expect(screen.getByRole('row', { name: new RegExp(`#PO-${1000 + order.id}`) })).toBeTruthy();
    await waitFor(() => expect(toasts).toEqual(['success: Inventory updated successfully']));
  });

  it('offers what is still missing on the next receipt, and a complete order loses its GRN button', async () => {
    const { row, order, call } = await orderOfTwo();
    const [teaLine, riceLine] = await call('getPurchaseOrderItems', order.id);
    await call('receivePurchaseOrder', order.id, [
      { id: teaLine.id, received: 4, product_id: teaLine.product_id },
      { id: riceLine.id, received: 3, product_id: riceLine.product_id },
    ]);
    const dialog = await openReceipt(row);
    expect(field(dialog, 'Now Receiving of Assam Tea 250g').value).toBe('6');
    expect(field(dialog, 'Now Receiving of Basmati Rice 1kg').value).toBe('0');
    fireEvent.click(within(dialog).getByRole('button', { name: /Approve & Update Stock/ }));
    await screen.findByRole('heading', { name: 'Bulk Label Print' });
    expect((await call('getPurchaseOrders'))[0].status).toBe('RECEIVED');

    cleanup();
    const { PurchaseOrdersPanel } = await import('../src/inventory/PurchaseOrdersPanel');
    renderAt(PurchaseOrdersPanel);
    const done = await screen.findByRole('row', { name: new RegExp(`#PO-${1000 + order.id}`) });
    expect(within(done).getByText('RECEIVED')).toBeTruthy();
    expect(within(done).queryByRole('button', { name: 'GRN' })).toBeNull();
  });
});

describe('new purchase order', () => {
  it('finds products through the search, refuses a repeat, and stores the lines with their total', async () => {
    const { call, toasts, tea } = await orderOfTwo();
    fireEvent.click(screen.getByRole('button', { name: 'New PO' }));
    const dialog = screen.getByRole('dialog', { name: /Create New Purchase Order/ });
    const create = within(dialog).getByRole<HTMLButtonElement>('button', { name: 'Create Order' });
    expect(create.disabled).toBe(true);
    expect(within(dialog).getByText('No items added to this PO yet.')).toBeTruthy();

    const search = within(dialog).getByPlaceholderText('Search product...');
    fireEvent.change(search, { target: { value: 'assam' } });
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Assam Tea 250g' }));
    expect((search as HTMLInputElement).value).toBe('');
    fireEvent.change(search, { target: { value: 'ASSAM' } });
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Assam Tea 250g' }));
    await waitFor(() => expect(toasts).toEqual(['info: Product already added']));

    expect(field(dialog, 'Unit Price of Assam Tea 250g').value).toBe('80');
    fireEvent.change(field(dialog, 'Quantity of Assam Tea 250g'), { target: { value: '12' } });
    fireEvent.change(field(dialog, 'Unit Price of Assam Tea 250g'), { target: { value: '75.5' } });

    fireEvent.click(create);
    await waitFor(() => expect(toasts.at(-1)).toBe('error: Please select a supplier'));
    const [supplier] = await call('getActiveSuppliers');
    fireEvent.change(within(dialog).getByRole('combobox'), { target: { value: String(supplier.id) } });
    expect(within(dialog).getByRole('option', { name: 'Ganga Traders (Mohan)' })).toBeTruthy();
    fireEvent.click(create);

    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    // Both orders carry the same second; the newer has the larger id.
    const newest = (await call('getPurchaseOrders')).reduce((a, b) => (b.id > a.id ? b : a));
    expect(newest.total_amount).toBe(906);
    expect(await call('getPurchaseOrderItems', newest.id)).toMatchObject([
      { product_id: tea, quantity: 12, purchase_price: 75.5, received_quantity: 0 },
    ]);
    await waitFor(() => expect(toasts.at(-1)).toBe('success: Purchase Order created'));
    await screen.findByText('2 Purchase Orders found');
  });
});

describe('suppliers', () => {
  async function suppliersScreen() {
    const app = await openApp();
    await app.call('addSupplier', { name: 'Ganga Traders', phone: '9812345678', contact_person: 'Mohan' });
    const onChanged = vi.fn();
    const { SuppliersPanel } = await import('../src/inventory/SuppliersPanel');
    render(createElement(SuppliersPanel, { onChanged }));
    const row = await screen.findByRole('row', { name: /Ganga Traders/ });
    return { ...app, row, onChanged };
  }

  it.each([
    ['+91 98765-43210', '9198765432'],
    ['(080) 2345 6789', '0802345678'],
    ['phone: 12ab34', '1234'],
  ])('keeps only the digits of %j in the phone, at most ten', async (typed, kept) => {
    await suppliersScreen();
    fireEvent.click(screen.getByRole('button', { name: 'New Supplier' }));
    const dialog = screen.getByRole('dialog', { name: 'Register Supplier' });
    const phone = field(dialog, 'Phone *');
    fireEvent.change(phone, { target: { value: typed } });
    expect(phone.value).toBe(kept);
  });

  it('asks before deleting, and deletes nothing when the answer is no', async () => {
    const { row, call, toasts, onChanged } = await suppliersScreen();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    fireEvent.click(within(row).getByRole('button', { name: 'Delete' }));
    expect(confirm).toHaveBeenCalledWith('Delete this supplier?');
    await new Promise((r) => setTimeout(r, 0));
    expect((await call('getActiveSuppliers')).map((s) => s.name)).toEqual(['Ganga Traders']);
    expect(onChanged).not.toHaveBeenCalled();

    confirm.mockReturnValue(true);
    fireEvent.click(within(row).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(screen.queryByRole('row', { name: /Ganga Traders/ })).toBeNull());
    expect(await call('getActiveSuppliers')).toEqual([]);
    expect(onChanged).toHaveBeenCalledOnce();
    await waitFor(() => expect(toasts).toEqual(['info: Supplier removed']));
  });

  it('keeps the dialog open with the reason when the phone belongs to another supplier', async () => {
    const { call, toasts, onChanged } = await suppliersScreen();
    await call('addSupplier', { name: 'Old Vendor', phone: '9000000001', is_active: 0 });
    fireEvent.click(screen.getByRole('button', { name: 'New Supplier' }));
    const dialog = screen.getByRole('dialog', { name: 'Register Supplier' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Supplier' }));
    await waitFor(() => expect(toasts).toEqual(['error: Name and phone are required']));

    fireEvent.change(field(dialog, 'Company Name *'), { target: { value: 'Yamuna Foods' } });
    fireEvent.change(field(dialog, 'Phone *'), { target: { value: '9000000001' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Supplier' }));
    await waitFor(() => expect(toasts).toHaveLength(2));
    expect(toasts[1]).toMatch(/^error: .*Old Vendor/);
    expect(screen.getByRole('dialog', { name: 'Register Supplier' })).toBeTruthy();
    expect(onChanged).not.toHaveBeenCalled();

    fireEvent.change(field(dialog, 'Phone *'), { target: { value: '9000000002' } });
    fireEvent.change(field(dialog, 'Office Address'), { target: { value: '12 Mandi Road\nKanpur' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Supplier' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const row = await screen.findByRole('row', { name: /Yamuna Foods/ });
    expect(within(row).getByText('N/A')).toBeTruthy();
    expect(within(row).getByText('UNREGISTERED')).toBeTruthy();
    expect(onChanged).toHaveBeenCalledOnce();
    expect(toasts[2]).toBe('success: Supplier added');
  });
});
