// The A4 tax invoice as a PDF. Helvetica has no rupee sign, so amounts use the plain formatter;
// the item columns are bare numbers (converted when a display currency is on).
import type { jsPDF } from 'jspdf';
import QRCode from 'qrcode';
import { getSettings } from '../data/settingsService';
import { convertAmount, currencyNoteLines, formatAmountPlain, useCurrencyState } from '../shared/currency';
import type { Bill, BillItem } from './billService';
import { localDateOf } from '../shared/stamp';
import { offerDownload } from '../platform/download';

const PAGE_HEIGHT = 297;
const MARGIN = 15;
const RIGHT = 195;
const CENTRE = 105;
const BOTTOM = 282;
const ROW = 6;

export type InvoiceBill = Pick<
  Bill,
  | 'bill_number'
  | 'created_at'
  | 'payment_mode'
  | 'customer_name'
  | 'gross_amount'
  | 'total_discount'
  | 'coupon_code'
  | 'coupon_discount'
  | 'points_discount'
  | 'gst_amount'
  | 'net_amount'
  | 'cash_received'
  | 'change_amount'
  | 'points_earned'
  | 'salesman_name'
>;
export type InvoiceItem = Pick<
  BillItem,
  'product_name' | 'quantity' | 'selling_price' | 'discount' | 'gst_rate' | 'gst_amount' | 'total'
>;

interface InvoiceStore {
  name: string;
  address: string;
  gstin: string;
  upiId: string;
}

const num = (v: number | null | undefined) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const plain = (amount: number, decimals = 0) => formatAmountPlain(amount, { legacyDecimals: decimals });

const bare = [0, 2].map(
  (d) => new Intl.NumberFormat('en-US', { minimumFractionDigits: d, maximumFractionDigits: d, useGrouping: false }),
);

/** An item column value: the rupee amount, or its conversion to the display currency; 0 or 2 decimals. */
function column(amount: number, decimals: 0 | 2): string {
  const s = useCurrencyState.getState();
  return bare[decimals === 0 ? 0 : 1].format(s.enabled ? convertAmount(amount, s.rates, s.displayCurrency) : amount);
}

const paise = (rupees: number) => Math.round(rupees * 100);

/** The discount given on the lines themselves, worked out in paise so that float dust is no discount. */
export function itemDiscountOf(
  bill: Pick<InvoiceBill, 'total_discount' | 'coupon_discount' | 'points_discount'>,
): number {
  return (paise(num(bill.total_discount)) - paise(num(bill.coupon_discount)) - paise(num(bill.points_discount))) / 100;
}

const itemName = (name: string) => (name.length > 30 ? `${name.slice(0, 28)}..` : name);

/** The payment link of the UPI code; the amount in whole rupees. */
export function upiLink(upiId: string, storeName: string, netAmount: number): string {
  return (
    `upi://pay?pa=${encodeURIComponent(upiId)}&pn=${encodeURIComponent(storeName)}` +
    `&am=${bare[0].format(num(netAmount))}&cu=INR`
  );
}

async function storeDetails(): Promise<InvoiceStore> {
  const rows = await getSettings();
  const value = (key: string) => rows.find((r) => r.key === key)?.value ?? '';
  return {
    name: value('store_name') || 'Store',
    address: value('store_address'),
    gstin: value('gstin'),
    upiId: value('upi_id'),
  };
}

const COLUMNS: ReadonlyArray<{ label: string; x: number; align: 'left' | 'center' | 'right' }> = [
  { label: '#', x: 15, align: 'center' },
  { label: 'Item', x: 23, align: 'left' },
  { label: 'Qty', x: 83, align: 'center' },
  { label: 'Rate', x: 95, align: 'right' },
  { label: 'Disc', x: 113, align: 'right' },
  { label: 'GST%', x: 125, align: 'center' },
  { label: 'GST Amt', x: 143, align: 'right' },
  { label: 'Total', x: 167, align: 'right' },
];

async function drawInvoice(bill: InvoiceBill, items: InvoiceItem[]): Promise<jsPDF> {
  const store = await storeDetails();
  // Loaded on first use: the PDF writer is large and only the invoice download needs it.
  const { jsPDF: PdfWriter } = await import('jspdf');
  const doc = new PdfWriter({ orientation: 'portrait', unit: 'mm', format: 'a4' });
  let y = MARGIN;

  const font = (style: 'normal' | 'bold', size: number) => {
    doc.setFont('helvetica', style);
    doc.setFontSize(size);
  };
  const text = (t: string, x: number, align: 'left' | 'center' | 'right' = 'left') => doc.text(t, x, y, { align });
  const separator = (at = y) => {
    doc.setDrawColor(200, 200, 200);
    doc.line(MARGIN, at, RIGHT, at);
  };
  const newPage = () => {
    doc.addPage();
    y = 20;
  };

  // Store block
  font('bold', 22);
  text(store.name, CENTRE, 'center');
  y += 10;
  if (store.address) {
    font('normal', 9);
    text(store.address, CENTRE, 'center');
    y += 6;
  }
  if (store.gstin) {
    font('normal', 9);
    text(`GSTIN: ${store.gstin}`, CENTRE, 'center');
    y += 6;
  }
  y += 4;

  // Heading
  font('bold', 14);
  text('TAX INVOICE', CENTRE, 'center');
  y += 9;
  const field = (label: string, lx: number, value: string, vx: number) => {
    font('bold', 9);
    text(label, lx);
    font('normal', 9);
    text(value, vx);
  };
  field('Bill No:', 15, bill.bill_number, 31);
  field('Date:', 95, localDateOf(bill.created_at), 107);
  if (bill.payment_mode) field('Payment:', 155, bill.payment_mode, 171);
  y += 7;
  if (bill.customer_name) {
    field('Customer:', 15, bill.customer_name, 33);
    y += 6;
  }
  y += 5;
  separator();
  y += 3;

  // Items, with the head repeated on every page
  const rowsPerPage = Math.max(1, Math.floor((PAGE_HEIGHT - MARGIN - y - 50) / ROW));
  font('bold', 9);
  text('Items', 15);
  y += 6;
  const tableHead = () => {
    doc.setFillColor(225, 225, 225);
    doc.setDrawColor(200, 200, 200);
    doc.rect(MARGIN, y - 4, 180, 8, 'FD');
    font('bold', 8);
    for (const c of COLUMNS) text(c.label, c.x, c.align);
    y += 5;
  };
  tableHead();
  items.forEach((item, index) => {
    if (index > 0 && index % rowsPerPage === 0) {
      newPage();
      tableHead();
    }
    font('normal', 8);
    const values = [
      String(index + 1),
      itemName(item.product_name),
      String(item.quantity),
      column(num(item.selling_price), 0),
      column(num(item.discount), 0),
      `${num(item.gst_rate)}%`,
      column(num(item.gst_amount), 2),
      column(num(item.total), 0),
    ];
    COLUMNS.forEach((c, i) => text(values[i], c.x, c.align));
    y += ROW;
  });
  separator();
  y += 4;

  // Totals
  const total = (label: string, amount: string) => {
    text(label, 115);
    text(amount, RIGHT, 'right');
  };
  font('normal', 9);
  total('Gross Total', plain(num(bill.gross_amount)));
  y += 5;
  const itemDiscount = itemDiscountOf(bill);
  if (itemDiscount > 0) {
    total('Item Discount', `-${plain(itemDiscount)}`);
    y += 5;
  }
  if (bill.coupon_code) {
    total(`Coupon (${bill.coupon_code})`, `-${plain(num(bill.coupon_discount))}`);
    y += 5;
  }
  if (num(bill.points_discount) > 0) {
    total('Points Disc.', `-${plain(num(bill.points_discount))}`);
    y += 5;
  }
  if (num(bill.gst_amount) > 0) {
    total('GST', `+${plain(num(bill.gst_amount))}`);
    y += 5;
  }
  separator(y - 2);
  y += 2;
  font('bold', 11);
  total('Net Payable', plain(num(bill.net_amount)));
  y += 7;

  // Tax breakdown by rate
  y += 3;
  separator();
  y += 4;
  font('bold', 9);
  text('Tax Breakdown', 15);
  y += 6;
  font('bold', 8);
  text('GST Rate', 15);
  text('Taxable Val', 55, 'right');
  text('CGST (½)', 85, 'right');
  text('SGST (½)', 115, 'right');
  text('Total GST', 145, 'right');
  y += 5;
  const byRate = new Map<number, { taxable: number; gst: number }>();
  for (const item of items) {
    const rate = num(item.gst_rate);
    const sums = byRate.get(rate) ?? { taxable: 0, gst: 0 };
    sums.taxable += num(item.total);
    sums.gst += num(item.gst_amount);
    byRate.set(rate, sums);
  }
  font('normal', 8);
  for (const [rate, sums] of [...byRate.entries()].sort((a, b) => a[0] - b[0])) {
    text(`${rate}%`, 15);
    text(plain(sums.taxable, 2), 55, 'right');
    text(plain(sums.gst / 2, 2), 85, 'right');
    text(plain(sums.gst / 2, 2), 115, 'right');
    text(plain(sums.gst, 2), 145, 'right');
    y += 5;
  }

  // Payment
  y += 3;
  separator();
  y += 4;
  font('normal', 8);
  text(`Payment Mode: ${bill.payment_mode}`, 15);
  if (bill.payment_mode === 'CASH' && num(bill.cash_received) > 0) {
    text(`Tendered: ${plain(num(bill.cash_received))}`, 85);
    text(`Change: ${plain(num(bill.change_amount))}`, 155);
  }
  y += 5;
  if (num(bill.points_earned) > 0) {
    text(`Points Earned: ${bill.points_earned}`, 15);
    y += 5;
  }
  if (bill.salesman_name) {
    text(`Salesperson: ${bill.salesman_name}`, 15);
    y += 5;
  }

  // UPI payment code; a code that cannot be made leaves the block out
  if (store.upiId) {
    let png: string | null;
    try {
      png = await QRCode.toDataURL(upiLink(store.upiId, store.name, bill.net_amount), {
        width: 120,
        margin: 2,
        color: { dark: '#000000', light: '#ffffff' },
      });
    } catch {
      png = null;
    }
    if (png) {
      if (y + 50 > BOTTOM) newPage();
      doc.addImage(png, 'PNG', 85, y, 40, 40);
      y += 43;
      font('normal', 7);
      text('Scan to Pay via UPI', CENTRE, 'center');
      y += 4;
      font('normal', 6);
      text(`UPI ID: ${store.upiId}`, CENTRE, 'center');
      y += 5;
    }
  }

  // Footer
  if (y + 15 > BOTTOM) newPage();
  separator(267);
  font('normal', 8);
  doc.text('This is a computer-generated invoice.', CENTRE, 274, { align: 'center' });
  doc.text('Thank you for your business!', CENTRE, 279, { align: 'center' });
  const notes = currencyNoteLines(undefined, undefined, 'Rs.');
  if (notes.length > 0) {
    font('normal', 6);
    doc.text(notes.join(' · '), CENTRE, 284, { align: 'center' });
  }
  return doc;
}

export async function buildInvoicePdf(bill: InvoiceBill, items: InvoiceItem[]): Promise<Uint8Array> {
  const doc = await drawInvoice(bill, items);
  return new Uint8Array(doc.output('arraybuffer'));
}

export const invoiceFileName = (bill: Pick<Bill, 'bill_number'>) => `Invoice-${bill.bill_number}.pdf`;

/** Offers the invoice as a download; false when the person cancelled the save dialog. */
export async function downloadInvoicePdf(bill: InvoiceBill, items: InvoiceItem[]): Promise<boolean> {
  const doc = await drawInvoice(bill, items);
  return offerDownload(doc.output('blob'), invoiceFileName(bill));
}
