// @vitest-environment jsdom
// The customer screens over the real core: the form's checks and texts, the import dialog's log
// and what it stores, and the profile's figures, bills, ledger and coupons.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createElement } from 'react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CartLine } from '../src/sales/cartStore';
import { loadApp, PINS } from './helpers';

vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

afterEach(cleanup);
// jsdom lays nothing out; the list draws the rows that fit in a box of this size.
beforeEach(() => {
  vi.spyOn(Element.prototype, 'clientHeight', 'get').mockReturnValue(800);
  vi.spyOn(Element.prototype, 'clientWidth', 'get').mockReturnValue(1000);
});
afterEach(() => vi.restoreAllMocks());

async function openApp() {
  const { core } = await loadApp();
  await core.openNew(false, PINS);
  const toasts: string[] = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  const screens = {
    list: (await import('../src/customers/CustomerListScreen')).CustomerListScreen,
    profile: (await import('../src/customers/CustomerProfileScreen')).CustomerProfileScreen,
  };
  const show = (path: string) =>
    render(
      createElement(
        MemoryRouter,
        { initialEntries: [path] },
        createElement(
          Routes,
          null,
          createElement(Route, { path: '/customers', element: createElement(screens.list) }),
          createElement(Route, { path: '/customers/:id', element: createElement(screens.profile) }),
        ),
      ),
    );
  return { call: core.callCore, toasts, show };
}

const field = (dialog: HTMLElement, label: RegExp) => within(dialog).getByLabelText<HTMLInputElement>(label);

describe('customer form', () => {
  it('keeps only ten digits, checks in order, and adds the customer', async () => {
    const { call, toasts, show } = await openApp();
    show('/customers');
    await screen.findByText('No customers found');
    fireEvent.click(screen.getByRole('button', { name: /New Customer/ }));
    const dialog = screen.getByRole('dialog', { name: 'Add Customer' });
    const save = within(dialog).getByRole('button', { name: 'Save Customer' });

    fireEvent.change(field(dialog, /Phone/), { target: { value: 'ab98-765 43x21099' } });
    expect(field(dialog, /Phone/).value).toBe('9876543210');

    const steps: Array<[string, string, string]> = [
      ['', '', 'error: Name is required'],
      ['Asha Rao', '', 'error: Phone is required'],
      ['Asha Rao', '98765', 'error: Enter a valid 10-digit phone number'],
    ];
    for (const [name, phone, toast] of steps) {
      fireEvent.change(field(dialog, /Full Name/), { target: { value: name } });
      fireEvent.change(field(dialog, /Phone/), { target: { value: phone } });
      fireEvent.click(save);
      await waitFor(() => expect(toasts.at(-1)).toBe(toast));
    }
    expect(await call('getAllCustomers')).toEqual([]);

    fireEvent.change(field(dialog, /Phone/), { target: { value: '9876543210' } });
    fireEvent.change(field(dialog, /City/), { target: { value: 'Mysuru' } });
    fireEvent.change(within(dialog).getByLabelText(/Initial Tier/), { target: { value: 'Gold' } });
    fireEvent.click(save);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(toasts.at(-1)).toBe('success: Customer added');
    const row = await screen.findByRole('row', { name: /Asha Rao/ });
    expect(within(row).getByText('🥇 GOLD')).toBeTruthy();
    expect(within(row).getByText('Mysuru')).toBeTruthy();
    expect(await call('getAllCustomers')).toEqual([
      expect.objectContaining({ name: 'Asha Rao', phone: '9876543210', city: 'Mysuru', loyalty_tier: 'Gold' }),
    ]);
  });

  it('refuses another customer’s phone on an edit and keeps the dialog open', async () => {
    const { call, toasts, show } = await openApp();
    await call('createCustomer', { name: 'Asha Rao', phone: '9000000001' });
    await call('createCustomer', { name: 'Ben Das', phone: '9000000002', anniversary: '2015-02-14' });
    show('/customers');
    const row = await screen.findByRole('row', { name: /Ben Das/ });
    fireEvent.click(within(row).getByRole('button', { name: 'Edit' }));
    const dialog = screen.getByRole('dialog', { name: 'Edit Customer' });
    fireEvent.change(field(dialog, /Phone/), { target: { value: '9000000001' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Customer' }));
    await waitFor(() => expect(toasts.at(-1)).toBe('error: Phone number already exists'));
    expect(screen.getByRole('dialog', { name: 'Edit Customer' })).toBeTruthy();

    fireEvent.change(field(dialog, /Phone/), { target: { value: '9000000003' } });
    fireEvent.change(within(dialog).getByLabelText(/Initial Tier/), { target: { value: 'Platinum' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Customer' }));
    await waitFor(() => expect(toasts.at(-1)).toBe('success: Customer updated'));
    const ben = (await call('searchCustomers', 'Ben'))[0];
    // The tier is not the form's to change on an edit; the anniversary is kept.
    expect(ben).toMatchObject({ phone: '9000000003', loyalty_tier: 'Bronze', anniversary: '2015-02-14' });
  });

  it('deletes only after the confirmation', async () => {
    const { call, toasts, show } = await openApp();
    await call('createCustomer', { name: 'Asha Rao', phone: '9000000001' });
    show('/customers');
    const row = await screen.findByRole('row', { name: /Asha Rao/ });
    fireEvent.click(within(row).getByRole('button', { name: 'Delete' }));
    const dialog = screen.getByRole('alertdialog', { name: 'Delete Customer Record?' });
    expect(dialog.textContent).toContain(
      "Are you sure you want to permanently delete Asha Rao's record? This action cannot be undone.",
    );
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(await call('getAllCustomers')).toHaveLength(1);
    fireEvent.click(within(row).getByRole('button', { name: 'Delete' }));
    fireEvent.click(screen.getByRole('button', { name: 'Yes, Delete' }));
    await screen.findByText('No customers found');
    expect(toasts.at(-1)).toBe('success: Customer deleted');
    expect(await call('getAllCustomers')).toEqual([]);
  });
});

describe('bulk import', () => {
  const FILE = [
    'Name, Phone,Email,City,Address,Tier,Points,Segment',
    'Asha Rao,9000000001,asha@example.in,Bengaluru,"12, MG Road",Silver,200,Loyal',
    'Short Phone,900000000,,,,,,',
    'Asha Twin,9000000001,,,,,,',
    '',
    'Ravi,9000000005,,Pune,,gold,35,VIP',
  ].join('\n');

  async function chooseFile(name: string, text: string) {
    const input = document.querySelector<HTMLInputElement>('.import-dialog input[type=file]');
    if (!input) throw new Error('no file chooser');
    fireEvent.change(input, { target: { files: [new File([text], name, { type: 'text/csv' })] } });
  }

  it('logs each row, saves the good ones with their balances in the ledger, and says so', async () => {
    const { call, toasts, show } = await openApp();
    await call('createCustomer', { name: 'Old Friend', phone: '9000000099' });
    show('/customers');
    await screen.findByRole('row', { name: /Old Friend/ });
    fireEvent.click(screen.getByRole('button', { name: /Bulk Import/ }));
    await chooseFile('customers.csv', FILE);
    await screen.findByText('DATA PREVIEW (TOP 5 ROWS)');
    expect(screen.getByText('12, MG Road')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Start Import' }));

    const log = await screen.findByRole('list', { name: 'Import log' });
    expect(
      within(log)
        .getAllByRole('listitem')
        .map((li) => li.textContent),
    ).toEqual([
      'Column "segment" not imported — segments are worked out from each customer\'s purchases',
      'Row 2: "Asha Rao" imported successfully',
      'Row 3: Invalid phone "900000000" — must be 10 digits',
      'Row 4: Failed — phone "9000000001" already exists',
      'Row 5: "Ravi" imported successfully',
    ]);
    expect(screen.getByText('IMPORT LOG (5 entries)')).toBeTruthy();
    expect(document.querySelector('[data-figure="Records Imported"] strong')?.textContent).toBe('2');
    expect(document.querySelector('[data-figure="Failed Rows"]')?.className).toContain('failed');
    await waitFor(() => expect(toasts).toContain('success: Imported 2 customers, 2 failed'));
    await screen.findByRole('row', { name: /Ravi/ });

    const asha = await call('getCustomerByPhone', '9000000001');
    expect(asha).toMatchObject({
      address: '12, MG Road',
      city: 'Bengaluru',
      loyalty_tier: 'Silver',
      loyalty_points: 200,
    });
    expect(asha?.segment).toBe('New');
    for (const phone of ['9000000001', '9000000005']) {
      const c = await call('getCustomerByPhone', phone);
      expect(await call('getPointsBalance', c!.id)).toBe(c!.loyalty_points);
    }
  });

  it.each([
    ['customers.txt', FILE, 'error: Only .csv files are accepted'],
    ['customers.csv', 'name,mobile\nAsha,9000000001\n', 'error: Failed to parse CSV — check file structure'],
    ['customers.csv', 'name,phone\n', 'error: Failed to parse CSV — check file structure'],
  ])('refuses %s holding %j', async (name, text, toast) => {
    const { toasts, show } = await openApp();
    show('/customers');
    await screen.findByText('No customers found');
    fireEvent.click(screen.getByRole('button', { name: /Bulk Import/ }));
    await chooseFile(name, text);
    await waitFor(() => expect(toasts.at(-1)).toBe(toast));
    expect(screen.getByText('Click or drop a .csv file')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Start Import' })).toHaveProperty('disabled', true);
  });
});

describe('customer profile', () => {
  const line = (productId: number): CartLine => ({
    product_id: productId,
    product_name: 'Tea',
    barcode: '',
    barcode_format: 'CODE128',
    image_key: null,
    quantity: 1,
    mrp: 120,
    selling_price: 100,
    purchase_price: 60,
    discount: 0,
    gst_rate: 0,
    stock_quantity: 100,
  });

  it('shows the figures, the ten latest bills with a void marked, the ledger and own coupons', async () => {
    const { call, show } = await openApp();
    await call('updateLoyaltyConfig', { rupees_per_point: 0.25 });
    const productId = await call('addProduct', {
      name: 'Tea',
      short_name: '',
      brand: '',
      company: '',
      category: 'Grocery',
      sub_category: '',
      selling_price: 100,
      purchase_price: 60,
      mrp: 120,
      stock_quantity: 100,
      reorder_point: 5,
      uom: 'PC',
      hsn_code: '',
      gst_rate: 0,
      is_quick_add: 0,
    });
    const [imported] = await call('importCustomers', [
      {
        row: 2,
        name: 'Asha Rao',
        phone: '9000000001',
        email: '',
        city: 'Mysuru',
        address: '',
        tier: 'Silver',
        points: '1000',
        dob: '',
        anniversary: '',
      },
    ]);
    const id = imported.id!;
    const other = await call('createCustomer', { name: 'Ben Das', phone: '9000000002' });
    const bills = [];
    for (let i = 0; i < 12; i += 1) {
      bills.push(
        await call('createBill', {
          lines: [line(productId)],
          salesmanId: null,
          salesmanName: i === 11 ? 'Meena' : '',
          commissionPct: 0,
          paymentMode: 'CASH',
          cashReceived: 100,
          customerId: id,
          customerName: 'Asha Rao',
        }),
      );
    }
    await call('voidBill', bills[11].id, { reason: 'Returned' });
    // Newer still: a namesake's bill, and a walk-in bill that only wrote her name down. Neither is hers.
    const namesake = await call('createCustomer', { name: 'Asha Rao', phone: '9000000003' });
    for (const customerId of [namesake.id, null]) {
      await call('createBill', {
        lines: [line(productId)],
        salesmanId: null,
        salesmanName: 'Stranger',
        commissionPct: 0,
        paymentMode: 'CASH',
        cashReceived: 100,
        customerId,
        customerName: 'Asha Rao',
      });
    }
    const own = await call('createCoupon', { type: 'FLAT', value: 100, customerId: id, expiresInDays: 30 });
    const used = await call('createCoupon', { type: 'FLAT', value: 50, customerId: id });
    await call('updateCoupon', used.id, { usage_limit: 0 });
    const others = await call('createCoupon', { type: 'PERCENT', value: 10, customerId: other.id });
    // The tenth bill gave her a milestone coupon of her own too.
    const hers = (await call('getCoupons')).filter((c) => c.customer_id === id && c.id !== used.id).map((c) => c.code);
    const ledger = await call('getCustomerRewardTransactions', id);
    const points = (await call('getCustomerById', id))!.loyalty_points;

    show(`/customers/${id}`);
    await screen.findByRole('heading', { name: 'Asha Rao' });
    const figure = (name: string) => document.querySelector(`[data-figure="${name}"] strong`)?.textContent;
    expect(figure('Loyalty Points')).toBe(points.toLocaleString('en-IN'));
    expect(figure('Points Credit')).toBe(`₹${Math.round(points * 0.25).toLocaleString('en-IN')}`);

    const history = screen.getByRole('region', { name: 'Transaction History' });
    const rows = within(history).getAllByRole('row').slice(1);
    expect(rows).toHaveLength(10);
    expect(rows.map((r) => r.getAttribute('data-bill'))).toEqual(
      bills
        .slice(2)
        .reverse()
        .map((b) => b.bill_number),
    );
    expect(within(history).queryByText('Stranger')).toBeNull();
    expect(within(rows[0]).getByText('VOID').className).toContain('void');
    expect(within(rows[0]).getByText('Meena')).toBeTruthy();
    expect(within(rows[1]).getByText('—')).toBeTruthy();

    const coupons = screen.getByRole('region', { name: 'Active Coupons' });
    const listed = within(coupons)
      .getAllByRole('listitem')
      .map((li) => li.getAttribute('data-coupon'));
    expect(listed).toContain(own.code);
    expect(listed.sort()).toEqual(hers.sort());
    expect(listed).not.toContain(others.code);
    expect(within(coupons).queryByText('WELCOME10')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: /View History/ }));
    const dialog = screen.getByRole('dialog', { name: 'Points Ledger' });
    await waitFor(() => expect(within(dialog).getAllByRole('row').length).toBe(ledger.length + 1));
    const types = within(dialog)
      .getAllByRole('row')
      .slice(1)
      .map((r) => r.getAttribute('data-ledger-type'));
    expect(types).toEqual(ledger.map((l) => l.type));
    expect(types.at(-1)).toBe('ADJUST');
    expect(types[0]).toBe('EXPIRE');
    expect(dialog.textContent).not.toContain('Full coupon history');
  });

  it('says so when the customer is not there', async () => {
    const { show } = await openApp();
    show('/customers/77');
    expect(await screen.findByText('Customer not found.')).toBeTruthy();
  });

  it('shows no coupons as "No active coupons"', async () => {
    const { call, show } = await openApp();
    const c = await call('createCustomer', { name: 'Asha Rao', phone: '9000000001' });
    show(`/customers/${c.id}`);
    const coupons = await screen.findByRole('region', { name: 'Active Coupons' });
    expect(within(coupons).getByText('No active coupons')).toBeTruthy();
    expect(screen.getByText('No transactions yet')).toBeTruthy();
  });
});
