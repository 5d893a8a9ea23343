// @vitest-environment jsdom
// The GST screen and the GST Return Compiler over the real core: the month's figures, the files
// they offer (names, types, content) and the portal upload checked against the portal's schema.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { Ajv } from 'ajv';
import { createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CartLine } from '../src/sales/cartStore';
import { GSTR1_PORTAL_SCHEMA, moneyWithMoreThanTwoDecimals } from './gstr1PortalSchema';
import { loadApp, PINS } from './helpers';

// jsdom's URL resolves file: addresses as http:, so the core's folder is given as a path here.
vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

const KARNATAKA_GSTIN = '29ABCDE1234F1ZW';
const MAHARASHTRA_GSTIN = '27AAPFU0939F1ZV';

interface Offered {
  name: string;
  type: string;
  text: string;
}

// What the web view was offered to download: each file's name, type and text.
let offered: Offered[] = [];
beforeEach(() => {
  offered = [];
  const blobs = new Map<string, Blob>();
  URL.createObjectURL = (blob: Blob) => {
    const url = `blob:test/${blobs.size}`;
    blobs.set(url, blob);
    return url;
  };
  URL.revokeObjectURL = () => {};
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    const blob = blobs.get(this.href);
    if (!blob) throw new Error(`no file behind ${this.href}`);
    const entry = { name: this.download, type: blob.type, text: '' };
    offered.push(entry);
    void blob.text().then((text) => (entry.text = text));
  });
});
afterEach(cleanup);

const now = new Date();
const MONTH = now.getMonth() + 1;
const YEAR = now.getFullYear();
const MM = String(MONTH).padStart(2, '0');

type Product = { id: number; name: string; gst_rate: number };
const line = (p: Product, quantity: number, price: number): CartLine => ({
  product_id: p.id,
  product_name: p.name,
  barcode: '',
  barcode_format: 'CODE128',
  image_key: null,
  quantity,
  mrp: price,
  selling_price: price,
  purchase_price: price / 2,
  discount: 0,
  gst_rate: p.gst_rate,
  stock_quantity: 100,
});

/**
 * This month: a kurta at 12 % and milk powder at 5 % over two bills, and a third bill voided; the
 * `gstin` setting as given. With `withoutHsn`, a third product without an HSN code is sold too.
 */
async function gstShop(gstin: string, withoutHsn = false) {
  const app = await loadApp();
  await app.database.initDatabase(PINS);
  const call = app.core.callCore;
  const product = async (name: string, hsn: string, uom: string, rate: number): Promise<Product> => ({
    id: await call('addProduct', {
      name,
      short_name: name,
      category: 'General',
      sub_category: '',
      purchase_price: 10,
      mrp: 100,
      selling_price: 100,
      stock_quantity: 100,
      reorder_point: 1,
      uom,
      hsn_code: hsn,
      gst_rate: rate,
      company: '',
      brand: '',
      is_quick_add: 0,
    }),
    name,
    gst_rate: rate,
  });
  const kurta = await product('Cotton Kurta', '6205', 'PC', 12);
  const milk = await product('Milk Powder 1kg', '0402', 'KG', 5);
  const sale = (lines: CartLine[]) =>
    call('createBill', {
      lines,
      salesmanId: null,
      salesmanName: '',
      commissionPct: 0,
      paymentMode: 'UPI',
      cashReceived: 0,
    });
  await sale([line(kurta, 2, 499.5), line(milk, 3, 333.33)]);
  await sale([line(kurta, 1, 1250)]);
  const voided = await sale([line(milk, 1, 400)]);
  await call('voidBill', voided.id, { reason: 'Returned' });
  if (withoutHsn) await sale([line(await product('Loose Thread', '', 'PC', 18), 1, 20)]);

  const { settingsStore } = await import('../src/data/settingsStore');
  await settingsStore.setSetting('gstin', gstin);
  const toasts: string[] = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  const { GstScreen } = await import('../src/reports/GstScreen');
  render(createElement(GstScreen));
  await screen.findByRole('table');
  return { call, toasts };
}

const compiler = () => screen.getByRole('region', { name: 'GST Return Compiler' });

function validatePortal(file: unknown) {
  const validate = new Ajv({ allErrors: true }).compile(GSTR1_PORTAL_SCHEMA);
  const valid = validate(file);
  return { valid, errors: validate.errors ?? [], money: moneyWithMoreThanTwoDecimals(file) };
}

describe('GSTR-1 portal file', () => {
  it.each([
    ['the shop is in Karnataka, so its sales are intra-state', KARNATAKA_GSTIN, 'INTRA'],
    ['the shop is in Maharashtra, so Karnataka sales are inter-state', MAHARASHTRA_GSTIN, 'INTER'],
  ])('matches the portal schema when %s', async (_, gstin, supply) => {
    const { toasts } = await gstShop(gstin);
    fireEvent.click(
      within(screen.getByRole('group', { name: 'Month and exports' })).getByRole('button', { name: /Portal JSON/ }),
    );
    await waitFor(() => expect(toasts).toEqual(['success: GSTR-1 portal file downloaded']));
    expect(offered.map((f) => [f.name, f.type])).toEqual([
      [`GSTR1_Portal_${MM}${YEAR}_${gstin}.json`, 'application/json'],
    ]);
    await waitFor(() => expect(offered[0].text).not.toBe(''));
    const file = JSON.parse(offered[0].text) as {
      fp: string;
      b2cs: Array<{ sply_ty: string; pos: string; rt: number }>;
      hsn: { hsn_b2c: Array<{ hsn_sc: string; uqc: string; rt: number }> };
      doc_issue: { doc_det: Array<{ docs: Array<Record<string, unknown>> }> };
    };

    expect(validatePortal(file)).toEqual({ valid: true, errors: [], money: [] });
    expect(file.fp).toBe(`${MM}${YEAR}`);
    expect(file.b2cs.map((e) => [e.sply_ty, e.pos, e.rt])).toEqual([
      [supply, '29', 5],
      [supply, '29', 12],
    ]);
    expect(file.hsn.hsn_b2c.map((r) => [r.hsn_sc, r.uqc, r.rt]).sort()).toEqual([
      ['0402', 'KGS', 5],
      ['6205', 'PCS', 12],
    ]);
    expect(file.doc_issue.doc_det[0].docs).toEqual([
      { num: 1, from: 'BILL-00001', to: 'BILL-00003', totnum: 3, cancel: 1, net_issue: 2 },
    ]);
  });

  it('the schema refuses what the portal would reject', () => {
    const good = {
      gstin: KARNATAKA_GSTIN,
      fp: '052025',
      version: 'GST3.2.4',
      hash: 'hash',
      b2cs: [{ sply_ty: 'INTRA', pos: '29', typ: 'OE', rt: 5, txval: 100, camt: 2.5, samt: 2.5, csamt: 0 }],
      hsn: { hsn_b2c: [] },
      doc_issue: { doc_det: [{ doc_num: 1, docs: [] }] },
    };
    expect(validatePortal(good).valid).toBe(true);
    const broken: Array<Record<string, unknown>> = [
      { ...good, fp: '52025' },
      { ...good, b2cs: [{ ...good.b2cs[0], pos: '9' }] },
      { ...good, b2cs: [{ ...good.b2cs[0], rt: 13 }] },
      { ...good, b2cs: [{ ...good.b2cs[0], sply_ty: 'INTER' }] },
      { ...good, hsn: { data: [] } },
      { ...good, doc: good.doc_issue },
    ];
    for (const file of broken) expect(validatePortal(file).valid, JSON.stringify(file)).toBe(false);
  });

  it('is refused with the names of the products that lack an HSN code, and no file is made', async () => {
    const { toasts } = await gstShop(KARNATAKA_GSTIN, true);
    fireEvent.click(
      within(screen.getByRole('group', { name: 'Month and exports' })).getByRole('button', { name: /Portal JSON/ }),
    );
    await waitFor(() => expect(toasts).toHaveLength(1));
    expect(toasts[0]).toMatch(/^error: .*Loose Thread/);
    expect(offered).toEqual([]);
  });
});

describe('GST screen', () => {
  it('with no GSTIN set refuses both JSON files but still exports the CSV sheet', async () => {
    const { toasts } = await gstShop('');
    const head = screen.getByRole('group', { name: 'Month and exports' });
    fireEvent.click(within(head).getByRole('button', { name: 'JSON' }));
    fireEvent.click(within(head).getByRole('button', { name: /Portal JSON/ }));
    fireEvent.click(within(head).getByRole('button', { name: 'Export CSV' }));
    await waitFor(() => expect(toasts).toHaveLength(3));
    expect(toasts.sort()).toEqual([
      'error: Set GSTIN in Settings first',
      'error: Set GSTIN in Settings first',
      'success: CSV exported',
    ]);
    expect(offered.map((f) => [f.name, f.type])).toEqual([[`GSTR1_${MM}_${YEAR}.csv`, 'text/csv;charset=utf-8;']]);
    await waitFor(() => expect(offered[0].text).toMatch(/^Bill No,Date,Taxable Value,CGST,SGST,IGST/));
    expect(offered[0].text.split('\n')).toHaveLength(3);
  });

  it('shows the month in cards and rate bands whose totals agree, and offers the GSTR-1 record', async () => {
    const { call, toasts } = await gstShop(KARNATAKA_GSTIN);
    const summary = await call('getGstr3bSummary', MONTH, YEAR);
    const money = (n: number) =>
      `₹${n.toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
    const cgst = summary.tax_by_rate.reduce((s, r) => s + r.cgst, 0);
    const card = (label: string) => within(screen.getByRole('article', { name: label })).getByText(/₹/).textContent;
    expect(card('Outward Taxable Supplies')).toBe(money(summary.outward_taxable_supplies));
    expect(card('Total CGST')).toBe(money(cgst));
    expect(card('Net Tax Payable')).toBe(money(summary.net_tax_payable));

    const table = screen.getByRole('table');
    expect(
      within(table)
        .getAllByRole('row')
        .map((r) => r.firstElementChild?.textContent),
    ).toEqual(['GST Rate', '5%', '12%', 'Total']);
    const total = within(table).getAllByRole('row').at(-1) as HTMLElement;
    expect(total.lastElementChild?.textContent).toBe(money(summary.net_tax_payable));

    fireEvent.click(screen.getByRole('tab', { name: 'HSN Summary' }));
    expect(within(screen.getByRole('table')).getByText('6205').className).toContain('mono');

    fireEvent.click(
      within(screen.getByRole('group', { name: 'Month and exports' })).getByRole('button', { name: 'JSON' }),
    );
    await waitFor(() => expect(toasts).toEqual(['success: JSON exported']));
    await waitFor(() => expect(offered[0]?.text).toBeTruthy());
    expect(offered[0].name).toBe(`GSTR1_${MM}_${YEAR}.json`);
    const record = JSON.parse(offered[0].text) as Record<string, unknown>;
    expect(Object.keys(record)).toEqual(['gstin', 'fp', 'b2cs', 'hsn', 'doc']);
    expect(offered[0].text).toContain('\n  "fp": ');
  });

  it('a month without bills shows the empty texts with its name and zero cards', async () => {
    await gstShop(KARNATAKA_GSTIN);
    fireEvent.change(screen.getByRole('combobox', { name: 'Year' }), { target: { value: String(YEAR - 1) } });
    fireEvent.change(screen.getByRole('combobox', { name: 'Month' }), { target: { value: '1' } });
    await screen.findByText(`No transactions found for January ${YEAR - 1}`);
    expect(within(screen.getByRole('article', { name: 'Net Tax Payable' })).getByText('₹0.00')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'HSN Summary' }));
    expect(screen.getByText(`No HSN data for January ${YEAR - 1}`)).toBeTruthy();
  });
});

describe('GST Return Compiler', () => {
  it('compiles the month, then offers its three files under their names', async () => {
    const { toasts } = await gstShop(KARNATAKA_GSTIN);
    const card = compiler();
    expect(within(card).queryByRole('button', { name: 'Export GSTR-1 (CSV)' })).toBeNull();
    fireEvent.change(within(card).getByRole('textbox', { name: 'Store GSTIN' }), {
      target: { value: KARNATAKA_GSTIN.toLowerCase() },
    });
    fireEvent.click(within(card).getByRole('button', { name: 'Compile Returns' }));
    await waitFor(() => expect(toasts).toEqual(['success: GST Returns compiled successfully ✅']));
    expect(within(card).getByText(`Filing Period: ${MM}${YEAR}`)).toBeTruthy();
    expect(within(card).getByText('12% Slab')).toBeTruthy();

    toasts.length = 0;
    for (const name of ['Download GSTR-1 (JSON)', 'Export GSTR-1 (CSV)', 'Export HSN Summary (CSV)', /Portal JSON/])
      fireEvent.click(within(card).getByRole('button', { name }));
    await waitFor(() => expect(toasts).toHaveLength(4));
    expect(toasts.sort()).toEqual([
      'success: GSTR-1 CSV downloaded',
      'success: GSTR-1 HSN CSV downloaded',
      'success: GSTR-1 JSON downloaded',
      'success: GSTR-1 portal file downloaded',
    ]);
    expect(offered.map((f) => f.name).sort()).toEqual(
      [
        `GSTR1_Report_${MONTH}_${YEAR}.json`,
        `GSTR1_Report_${MONTH}_${YEAR}.csv`,
        `GSTR1_HSN_Report_${MONTH}_${YEAR}.csv`,
        `GSTR1_Portal_${MM}${YEAR}_${KARNATAKA_GSTIN}.json`,
      ].sort(),
    );
    await waitFor(() => expect(offered.every((f) => f.text !== '')).toBe(true));
    const json = offered.find((f) => f.name.startsWith('GSTR1_Report_') && f.name.endsWith('.json'));
    expect(JSON.parse(json?.text ?? '{}')).toMatchObject({ gstin: KARNATAKA_GSTIN });
  });

  it("shows the core's reason when the typed GSTIN has a wrong check character", async () => {
    const { toasts } = await gstShop(KARNATAKA_GSTIN);
    const card = compiler();
    expect(within(card).getByRole('textbox', { name: 'Store GSTIN' })).toHaveProperty('value', '29AAAAA1111A1Z1');
    fireEvent.click(within(card).getByRole('button', { name: 'Compile Returns' }));
    await waitFor(() => expect(toasts).toHaveLength(1));
    fireEvent.click(within(card).getByRole('button', { name: /Portal JSON/ }));
    await waitFor(() => expect(toasts).toHaveLength(2));
    expect(toasts[1]).toBe('error: GSTIN 29AAAAA1111A1Z1 has a wrong check character: the last character should be S');
    expect(offered).toEqual([]);
  });
});
