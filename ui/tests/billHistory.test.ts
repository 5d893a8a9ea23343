// @vitest-environment jsdom
// The bill history over the real core in a desktop host: finding a bill, its items, the WhatsApp
// receipt, and the void with its reason, the supervisor's approval and the durable save.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createElement, Fragment } from 'react';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import type { CartLine } from '../src/sales/cartStore';
import { FakeHost, loadApp, PINS } from './helpers';

// jsdom's URL resolves file: addresses as http:, so the core's folder is given as a path here.
vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

afterEach(cleanup);

const SUPERVISOR_PIN = '4321';
const STOCK = 50;

/**
 * A desktop host whose confirmation dialog answers as told and remembers what it asked, and whose
 * disk writes can be held back until released.
 */
class DialogHost extends FakeHost {
  answer: 'Yes' | 'No' = 'Yes';
  asked: Array<{ title: unknown; message: unknown }> = [];
  heldWrites = 0;
  private gate: Promise<void> | null = null;
  private open: () => void = () => {};
  hold() {
    this.gate = new Promise((resolve) => (this.open = resolve));
  }
  release() {
    this.gate = null;
    this.open();
  }
  override async fetch(url: string, init: RequestInit = {}): Promise<Response> {
    if (url === '/__db/pages' && this.gate) {
      this.heldWrites++;
      await this.gate;
    }
    return super.fetch(url, init);
  }
  override async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    if (command !== 'dialog_message') return super.invoke(command, args);
    this.asked.push({ title: args.title, message: args.message });
    return this.answer;
  }
}

const line = (product: { id: number; name: string }, quantity: number): CartLine => ({
  product_id: product.id,
  product_name: product.name,
  barcode: '',
  barcode_format: 'CODE128',
  image_key: null,
  quantity,
  mrp: 600,
  selling_price: 500,
  purchase_price: 300,
  discount: 20,
  gst_rate: 12,
  stock_quantity: STOCK,
});

/**
 * A shop with one product, a customer who earned points and used a coupon on BILL-00001, a walk-in
 * bill BILL-00002 by another salesman, and the panel shown to a user of the given role.
 */
async function shop(role: 'ADMIN' | 'CASHIER') {
  const host = new DialogHost();
  const app = await loadApp(host);
  await app.database.initDatabase(PINS);
  const call = app.core.callCore;
  const productId = await call('addProduct', {
    name: 'Cotton Kurta',
    short_name: 'Kurta',
    category: 'Apparel',
    sub_category: '',
    purchase_price: 300,
    mrp: 600,
    selling_price: 500,
    stock_quantity: STOCK,
    reorder_point: 5,
    uom: 'PC',
    hsn_code: '6205',
    gst_rate: 12,
    company: '',
    brand: '',
    is_quick_add: 0,
  });
  const product = { id: productId, name: 'Cotton Kurta' };
  // Two customers of one name: the bill is the older one's, and only her phone may get it.
  const customer = await call('createCustomer', { name: 'Asha Rao', phone: '9876543210' });
  await call('createCustomer', { name: 'Asha Rao', phone: '9000000001' });
  const coupon = await call('addCoupon', { code: 'FEST50', type: 'FLAT', value: 50, usage_limit: 10 });
  const sale = {
    salesmanId: null,
    salesmanName: 'Ravi Kumar',
    commissionPct: 2,
    paymentMode: 'UPI' as const,
    cashReceived: 0,
  };
  const bill = await call('createBill', {
    ...sale,
    lines: [line(product, 3)],
    customerId: customer.id,
    customerName: customer.name,
    couponId: coupon.id,
    couponCode: coupon.code,
    couponDiscount: 50,
  });
  // A walk-in sale.
  const other = await call('createBill', {
    ...sale,
    salesmanName: 'Meena',
    paymentMode: 'CASH',
    cashReceived: 1000,
    lines: [line(product, 1)],
  });
  await call('createUser', 'boss', SUPERVISOR_PIN, 'ADMIN');
  await app.database.settleSaves();

  const { useSessionStore } = await import('../src/access/sessionStore');
  // A seeded user of that role: rights are read again from the users table before an approval.
  const [id, username] = role === 'ADMIN' ? [2, 'Admin'] : [3, 'Cashier'];
  useSessionStore.setState({ user: { id, username, role, totp_enrolled: 0 } });
  // Each toast with the number of writes the disk file had taken when it was shown.
  const toasts: Array<{ text: string; diskWrites: number }> = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) =>
    toasts.push({ text: `${t.type}: ${t.message}`, diskWrites: host.diskWrites.length }),
  );
  const { BillHistoryPanel } = await import('../src/sales/BillHistoryPanel');
  const { AdminAuthDialog } = await import('../src/access/AdminAuthDialog');
  render(createElement(Fragment, null, createElement(BillHistoryPanel), createElement(AdminAuthDialog)));
  await waitFor(() => row('BILL-00001'));

  const state = async () => {
    const stored = await call('getBillById', bill.id);
    const products = await call('getAllProducts');
    const buyer = await call('getCustomerById', customer.id);
    const coupons = await call('getCoupons');
    return {
      status: stored?.status,
      stock: products.find((p) => p.id === productId)?.stock_quantity,
      points: buyer?.loyalty_points,
      couponUses: coupons.find((c) => c.id === coupon.id)?.used_count,
    };
  };
  return { host, app, call, bill, other, customer, toasts, state, userId: id };
}

function row(billNumber: string): HTMLElement {
  const found = document.querySelector<HTMLElement>(`tr[data-bill="${billNumber}"]`);
  if (!found) throw new Error(`${billNumber} is not listed`);
  return found;
}
const listedBills = () =>
  screen
    .queryAllByRole('row')
    .map((r) => r.getAttribute('data-bill'))
    .filter(Boolean);

async function pressVoid(billNumber: string): Promise<HTMLElement> {
  fireEvent.click(row(billNumber));
  const detail = await screen.findByRole('region', { name: `Bill ${billNumber}` });
  await within(detail).findByText('Cotton Kurta');
  fireEvent.click(within(detail).getByRole('button', { name: /Void & Restore Stock/ }));
  return screen.findByRole('alertdialog', { name: 'Void Bill' });
}

/** Presses void, gives the reason and confirms. */
async function voidFor(billNumber: string, reason: string) {
  const dialog = await pressVoid(billNumber);
  fireEvent.change(within(dialog).getByLabelText('Void reason'), { target: { value: reason } });
  fireEvent.click(within(dialog).getByRole('button', { name: 'Void Bill' }));
}

describe('voiding a bill', () => {
  it('asks the question and cannot be confirmed while the reason is blank', async () => {
    const { host, state } = await shop('ADMIN');
    const before = await state();
    const dialog = await pressVoid('BILL-00001');
    expect(
      within(dialog).getByText('Void bill BILL-00001? This will restore inventory stock and cannot be undone.'),
    ).toBeTruthy();
    const confirm = within(dialog).getByRole<HTMLButtonElement>('button', { name: 'Void Bill' });
    const reason = within(dialog).getByLabelText('Void reason');
    for (const [typed, enabled] of [
      ['', false],
      ['   ', false],
      ['\n\t', false],
      ['Wrong size', true],
      ['', false],
    ] as const) {
      fireEvent.change(reason, { target: { value: typed } });
      expect(confirm.disabled, JSON.stringify(typed)).toBe(!enabled);
    }
    // Enter on a blank reason submits nothing either.
    fireEvent.keyDown(reason, { key: 'Enter' });
    fireEvent.submit(confirm.form!);
    await new Promise((r) => setTimeout(r, 50));
    expect(screen.getByRole('alertdialog', { name: 'Void Bill' })).toBeTruthy();
    expect(await state()).toEqual(before);
    // The host's own yes/no box is no longer asked.
    expect(host.asked).toEqual([]);
  });

  it.each([
    ['the void dialog is cancelled', 'ADMIN', false],
    ['the supervisor dialog is closed', 'CASHIER', true],
  ] as const)('leaves bill, stock, points and coupon untouched when %s', async (_, role, asksSupervisor) => {
    const { toasts, state, call } = await shop(role);
    const before = await state();
    expect(before).toMatchObject({ status: 'COMPLETED', stock: STOCK - 4, couponUses: 1 });
    expect(before.points).toBeGreaterThan(0);

    if (asksSupervisor) {
      await voidFor('BILL-00001', 'Wrong size');
      const dialog = await screen.findByRole('dialog', { name: 'Authorization Required' });
      fireEvent.click(within(dialog).getByRole('button', { name: 'Close' }));
    } else {
      const dialog = await pressVoid('BILL-00001');
      fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    }
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.queryByRole('alertdialog')).toBeNull();
    // Give a wrongly started void the time to land before looking.
    await new Promise((r) => setTimeout(r, 50));

    expect(await state()).toEqual(before);
    expect(toasts).toEqual([]);
    expect(listedBills()).toEqual(['BILL-00002', 'BILL-00001']);
    expect(screen.getByRole('region', { name: 'Bill BILL-00001' })).toBeTruthy();
    const voids = await call('getAuditLog', 1, { kind: 'VOID_BILL' });
    expect(voids.rows).toEqual([]);
  });

  it.each([
    ['an administrator, approved at once', 'ADMIN'],
    ['a cashier, approved with the supervisor PIN', 'CASHIER'],
  ] as const)('by %s restores stock, reverses points and releases the coupon', async (_, role) => {
    const { host, call, bill, customer, toasts, state, userId: signedIn } = await shop(role);
    host.hold();
    onTestFinished(() => host.release());
    await voidFor('BILL-00001', '  Customer changed her mind  ');
    if (role === 'CASHIER') {
      const dialog = await screen.findByRole('dialog', { name: 'Authorization Required' });
      for (const digit of SUPERVISOR_PIN) fireEvent.click(within(dialog).getByRole('button', { name: digit }));
      fireEvent.click(within(dialog).getByRole('button', { name: 'VERIFY' }));
    }

    // Voided in the database, its write held back from the disk: the user is not told yet.
    await waitFor(() => expect(host.heldWrites).toBeGreaterThan(0));
    expect(await state()).toEqual({ status: 'VOID', stock: STOCK - 1, points: 0, couponUses: 0 });
    await new Promise((r) => setTimeout(r, 20));
    expect(toasts).toEqual([]);
    const writesBefore = host.diskWrites.length;
    host.release();
    await waitFor(() =>
      expect(toasts.map((t) => t.text)).toEqual(['success: ✅ Bill BILL-00001 voided, stock restored.']),
    );
    expect(toasts[0].diskWrites).toBeGreaterThan(writesBefore);
    const ledger = (await call('getAllRewardTransactions', '2000-01-01', '2999-12-31')).filter(
      (t) => t.customer_id === customer.id && t.bill_id === bill.id,
    );
    expect(ledger.reduce((sum, t) => sum + t.points, 0)).toBe(0);
    expect(ledger.length).toBeGreaterThan(1);

    // The voided bill leaves the list and nothing stays expanded.
    await waitFor(() => expect(listedBills()).toEqual(['BILL-00002']));
    expect(screen.queryByRole('region', { name: /^Bill BILL-/ })).toBeNull();

    // The trail names the signed-in user, the bill, its amount and the reason as typed, trimmed.
    const voids = await call('getAuditLog', 1, { kind: 'VOID_BILL' });
    expect(voids.rows).toHaveLength(1);
    const [, , userId, , action, details] = voids.rows[0];
    expect([userId, action]).toEqual([String(signedIn), 'VOID_BILL']);
    expect(details).toMatch(/^Bill BILL-00001 voided\. Amount: ₹[\d,]+\.\d\d\. Reason: Customer changed her mind$/);
  });

  it('is reported as not yet stored when the disk refuses its write', async () => {
    const { host, toasts, state } = await shop('ADMIN');
    host.failWrites.add('storvane.sqlite');
    await voidFor('BILL-00001', 'Damaged');
    await waitFor(() => expect(toasts).toHaveLength(1));
    expect(toasts[0].text).toBe('error: Bill BILL-00001 is voided but could not be written to storage yet');
    expect((await state()).status).toBe('VOID');
  });

  it("shows the core's refusal and keeps the list when the bill was voided meanwhile", async () => {
    const { call, bill, toasts } = await shop('ADMIN');
    await call('voidBill', bill.id, { reason: 'Returned' });
    await voidFor('BILL-00001', 'Damaged');
    await waitFor(() => expect(toasts.map((t) => t.text)).toEqual(['error: Failed to void: Bill is already voided']));
    expect(listedBills()).toEqual(['BILL-00002', 'BILL-00001']);
  });
});

describe('finding and opening a bill', () => {
  it.each([
    ['part of a bill number', '0002', ['BILL-00002']],
    ['part of a salesman name', 'ravi', ['BILL-00001']],
    ['text that matches nothing', 'zzz', []],
  ])('a search by %s lists the matching bills', async (_, text, expected) => {
    await shop('ADMIN');
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search Bill # or Salesman' }), {
      target: { value: text },
    });
    await waitFor(() => expect(listedBills()).toEqual(expected));
    if (expected.length === 0) {
      expect(screen.getByText('No Bills Found')).toBeTruthy();
      expect(screen.getByText('Try adjusting your search.')).toBeTruthy();
    }
    fireEvent.click(screen.getByRole('button', { name: 'Clear search' }));
    await waitFor(() => expect(listedBills()).toEqual(['BILL-00002', 'BILL-00001']));
  });

  it('expands one bill at a time with its items, discounts and a receipt to its own customer only', async () => {
    await shop('ADMIN');
    const first = row('BILL-00001');
    expect(within(first).getByText('UPI').className).toContain('badge-blue');
    expect(within(row('BILL-00002')).getByText('CASH').className).toContain('badge-green');
    expect(within(row('BILL-00002')).getByText('—')).toBeTruthy();

    fireEvent.keyDown(first, { key: 'Enter' });
    const detail = await screen.findByRole('region', { name: 'Bill BILL-00001' });
    await within(detail).findByText('Cotton Kurta');
    expect(within(detail).getByText('BILL ITEMS (1)')).toBeTruthy();
    expect(within(detail).getByText(/🏷️ FEST50 \(-₹50\)/)).toBeTruthy();
    expect(within(detail).getByText(/🪙 \+\d+ pts/)).toBeTruthy();
    expect(within(detail).getByText('-₹20')).toBeTruthy();

    const open = vi.fn();
    vi.spyOn(window, 'open').mockImplementation(open);
    fireEvent.click(within(detail).getByRole('button', { name: '📱 WhatsApp' }));
    await waitFor(() => expect(open).toHaveBeenCalledTimes(1));
    const link = new URL(String(open.mock.calls[0][0]));
    expect(link.pathname).toBe('/919876543210');
    expect(link.searchParams.get('text')).toContain('Bill No: BILL-00001');
    expect(link.searchParams.get('text')).toContain('Cotton Kurta x 3 = ₹1,440');

    // Another bill closes the first; the same bill again closes it.
    fireEvent.click(row('BILL-00002'));
    const walkIn = await screen.findByRole('region', { name: 'Bill BILL-00002' });
    expect(screen.queryByRole('region', { name: 'Bill BILL-00001' })).toBeNull();
    // The walk-in bill has no customer: no number, the person picks the chat.
    await within(walkIn).findByText('Cotton Kurta');
    fireEvent.click(within(walkIn).getByRole('button', { name: '📱 WhatsApp' }));
    await waitFor(() => expect(open).toHaveBeenCalledTimes(2));
    const chooser = new URL(String(open.mock.calls[1][0]));
    expect(chooser.pathname).toBe('/');
    expect(chooser.searchParams.get('text')).toContain('Bill No: BILL-00002');
    fireEvent.click(row('BILL-00002'));
    await waitFor(() => expect(screen.queryByRole('region', { name: /^Bill BILL-/ })).toBeNull());
  });
});
