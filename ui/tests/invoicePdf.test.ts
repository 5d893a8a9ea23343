// The invoice read back with poppler's pdftotext and its UPI code decoded with zbarimg.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { InvoiceBill, InvoiceItem } from '../src/sales/invoicePdf';
import { loadApp, PINS } from './helpers';

let dir: string;
beforeEach(() => {
  dir = mkdtempSync(join(tmpdir(), 'storvane-invoice-'));
});
afterEach(() => rmSync(dir, { recursive: true, force: true }));

function writePdf(bytes: Uint8Array): string {
  const file = join(dir, 'invoice.pdf');
  writeFileSync(file, bytes);
  return file;
}

const pageCount = (file: string) =>
  Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))?.[1]);
const pageText = (file: string, page: number) =>
  execFileSync('pdftotext', ['-layout', '-f', String(page), '-l', String(page), file, '-'], { encoding: 'utf8' });
/** Lines of the page with runs of blanks shown as one blank. */
const pageLines = (file: string, page: number) =>
  pageText(file, page)
    .split('\n')
    .map((l) => l.trim().replace(/\s+/g, ' '))
    .filter(Boolean);

function decodeQr(file: string, page: number): string[] {
  execFileSync('pdftoppm', ['-r', '200', '-f', String(page), '-l', String(page), '-png', file, join(dir, 'page')]);
  const png = readdirSync(dir).find((f) => f.startsWith('page') && f.endsWith('.png'));
  if (!png) throw new Error('pdftoppm wrote no image');
  return execFileSync('zbarimg', ['--raw', '-q', join(dir, png)], { encoding: 'utf8' })
    .trim()
    .split('\n');
}

// 40 items at 10 each, 0.50 off per unit; odd lines at 18 %, even lines at 5 %.
const ITEMS: InvoiceItem[] = Array.from({ length: 40 }, (_, i) => {
  const rate = i % 2 === 0 ? 18 : 5;
  return {
    product_name: `Item ${String(i + 1).padStart(2, '0')}`,
    quantity: 1,
    selling_price: 10,
    discount: 0.5,
    gst_rate: rate,
    gst_amount: (9.5 * rate) / 100,
    total: 9.5,
  };
});

// Gross 400, net 380, coupon 50, points 25 (total discount 95 = 20 on items + 50 + 25),
// GST 34.2 + 9.5 = 43.7, payable 380 − 75 + 43.7 = 348.7.
const BILL: InvoiceBill = {
  bill_number: 'BILL-00007',
  created_at: '2024-03-04 20:15:00',
  payment_mode: 'CASH',
  customer_name: 'Asha Rao',
  gross_amount: 400,
  total_discount: 95,
  coupon_code: 'SAVE50',
  coupon_discount: 50,
  points_discount: 25,
  gst_amount: 43.7,
  net_amount: 348.7,
  cash_received: 500,
  change_amount: 151.3,
  points_earned: 348,
  salesman_name: 'Ravi Kumar',
};

async function appWithStore(settings: Record<string, string>) {
  const { core } = await loadApp();
  await core.openNew(false, PINS);
  for (const [key, value] of Object.entries(settings)) await core.callCore('setSetting', key, value);
  return import('../src/sales/invoicePdf');
}

describe('invoice PDF', () => {
  it('a 40-item bill: two pages, the table head repeated, totals with signs, tax by rate and the UPI code', async () => {
    const { buildInvoicePdf } = await appWithStore({
      store_name: 'Corner & Co',
      store_address: '12 MG Road, Bengaluru',
      gstin: '29ABCDE1234F1Z5',
      upi_id: 'shop@upi',
    });
    const file = writePdf(await buildInvoicePdf(BILL, ITEMS));
    expect(pageCount(file)).toBe(2);

    const first = pageLines(file, 1);
    // The settings store keeps the store name with its ZNT prefix.
    expect(first.slice(0, 6)).toEqual([
      'ZNT Corner & Co',
      '12 MG Road, Bengaluru',
      'GSTIN: 29ABCDE1234F1Z5',
      'TAX INVOICE',
      'Bill No: BILL-00007 Date: 5/3/2024 Payment: CASH',
      'Customer: Asha Rao',
    ]);
    const head = '# Item Qty Rate Disc GST% GST Amt Total';
    expect(first.filter((l) => l === head)).toHaveLength(1);
    // The heading ends at y 71: floor((297 − 15 − 71 − 50) / 6) = 26 rows on the first page.
    expect(first).toContain('26 Item 26 1 10 1 5% 0.48 10');
    expect(first.join('\n')).not.toContain('Item 27');
    expect(first).toContain('1 Item 01 1 10 1 18% 1.71 10');

    const second = pageLines(file, 2);
    expect(second[0]).toBe(head);
    expect(second[1]).toBe('27 Item 27 1 10 1 18% 1.71 10');
    expect(second).toContain('40 Item 40 1 10 1 5% 0.48 10');
    for (const line of [
      'Gross Total Rs.400',
      'Item Discount -Rs.20',
      'Coupon (SAVE50) -Rs.50',
      'Points Disc. -Rs.25',
      'GST +Rs.44',
      'Net Payable Rs.349',
      'Tax Breakdown',
      'GST Rate Taxable Val CGST (½) SGST (½) Total GST',
      '5% Rs.190.00 Rs.4.75 Rs.4.75 Rs.9.50',
      '18% Rs.190.00 Rs.17.10 Rs.17.10 Rs.34.20',
      'Payment Mode: CASH Tendered: Rs.500 Change: Rs.151',
      'Points Earned: 348',
      'Salesperson: Ravi Kumar',
      'Scan to Pay via UPI',
      'UPI ID: shop@upi',
      'This is a computer-generated invoice.',
      'Thank you for your business!',
    ]) {
      expect(second).toContain(line);
    }
    expect(second.indexOf('5% Rs.190.00 Rs.4.75 Rs.4.75 Rs.9.50')).toBeLessThan(
      second.indexOf('18% Rs.190.00 Rs.17.10 Rs.17.10 Rs.34.20'),
    );

    expect(decodeQr(file, 2)).toEqual(['upi://pay?pa=shop%40upi&pn=ZNT%20Corner%20%26%20Co&am=349&cu=INR']);
  });

  // total_discount less coupon and points can leave float dust (10.08 − 10 − 0.08 ≈ 7e-17).
  it.each([
    ['coupon and points only', 10.08, 10, 0.08, null],
    ['coupon and points only, other dust', 0.4, 0.1, 0.3, null],
    ['20 off the items', 30.08, 10, 0.08, 'Item Discount -Rs.20'],
  ])('%s: the item discount line', async (_, total, coupon, points, line) => {
    const { buildInvoicePdf } = await appWithStore({});
    const bill = { ...BILL, total_discount: total, coupon_discount: coupon, points_discount: points };
    const lines = pageLines(writePdf(await buildInvoicePdf(bill, ITEMS.slice(0, 1))), 1);
    if (line) expect(lines).toContain(line);
    else expect(lines.join('\n')).not.toContain('Item Discount');
    expect(lines).toContain('Coupon (SAVE50) -Rs.' + coupon.toFixed(0));
  });

  it('leaves out what the bill and the store do not have, and notes the display currency', async () => {
    const { buildInvoicePdf } = await appWithStore({});
    const { useCurrencyState } = await import('../src/shared/currency');
    useCurrencyState.setState({
      enabled: true,
      displayCurrency: 'USD',
      decimalPlaces: 2,
      rates: { INR: 1, USD: 0.012 },
    });
    const bill: InvoiceBill = {
      ...BILL,
      customer_name: '',
      coupon_code: '',
      coupon_discount: 0,
      points_discount: 0,
      total_discount: 20,
      gst_amount: 0,
      net_amount: 380,
      cash_received: 0,
      points_earned: 0,
      salesman_name: '',
    };
    const item = {
      ...ITEMS[0],
      product_name: 'A product name well beyond thirty letters',
      gst_rate: 0,
      gst_amount: 0,
      selling_price: 1000,
      total: 1000,
    };
    const file = writePdf(await buildInvoicePdf(bill, [item]));
    expect(pageCount(file)).toBe(1);
    const text = pageLines(file, 1).join('\n');
    expect(text).toContain('ZNT Storvane\nTAX INVOICE\nBill No: BILL-00007 Date: 5/3/2024 Payment: CASH\nItems');
    expect(text).toContain('1 A product name well beyond t.. 1 12 0 0% 0.00 12');
    expect(text).toContain('Gross Total $4.80\nItem Discount -$0.24\nNet Payable $4.56');
    expect(text).toContain('Payment Mode: CASH\nThis is a computer-generated invoice.');
    expect(text).toMatch(/Currency: USD · Exchange Rate: 1 INR = 0\.0120 USD · Generated: /);
    for (const absent of [
      'Customer:',
      'Coupon',
      'Points',
      'GST +',
      'Tendered',
      'Salesperson',
      'Scan to Pay',
      'GSTIN',
    ]) {
      expect(text).not.toContain(absent);
    }
  });
});
