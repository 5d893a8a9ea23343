// The 80 mm thermal receipt, printed right after a sale.
import { settingsStore } from '../data/settingsStore';
import { formatAmount } from '../shared/currency';
import { escapeHtml, printHtml } from '../platform/print';
import type { Bill } from './billService';
import { DEFAULT_STORE_NAME } from './whatsappReceipt';

/** A cart line of the sale (no `total`) or a stored bill item (with one). */
export interface ReceiptLine {
  product_name: string;
  quantity: number;
  selling_price?: number;
  discount?: number;
  total?: number | null;
}

export type ReceiptBill = Partial<Pick<Bill, 'bill_number' | 'customer_name' | 'net_amount'>> & {
  items: ReceiptLine[];
};

export interface ReceiptStore {
  name: string;
  address: string;
  phone: string;
}

const lineAmount = (l: ReceiptLine) =>
  typeof l.total === 'number' ? l.total : ((l.selling_price ?? 0) - (l.discount ?? 0)) * l.quantity;

const STYLE = `
@page { size: 80mm auto; margin: 0; }
html { margin: 0; }
body { box-sizing: border-box; width: 80mm; margin: 0; padding: 4mm; font-family: 'Courier New', monospace; font-size: 12px; color: #000; background: #fff; }
.center { text-align: center; }
.store { font-size: 16px; font-weight: bold; text-align: center; }
.divider { border-bottom: 1px dashed #000; margin: 5px 0; }
table { width: 100%; border-collapse: collapse; }
th { border-bottom: 1px dashed #000; }
.qty { text-align: center; }
.price { text-align: right; }
.total td { font-size: 14px; font-weight: bold; border-top: 1px dashed #000; }
`;

/** The receipt document; every value is escaped. */
export function receiptHtml(bill: ReceiptBill, store: ReceiptStore, now: Date = new Date()): string {
  const e = escapeHtml;
  const rows = bill.items
    .map(
      (l) =>
        `<tr><td>${e(l.product_name)}</td><td class="qty">${e(`${l.quantity} ${l.quantity === 1 ? 'unit' : 'units'}`)}</td>` +
        `<td class="price">${e(formatAmount(lineAmount(l)))}</td></tr>`,
    )
    .join('');
  const customer = bill.customer_name ? `<div>Customer: ${e(bill.customer_name)}</div>` : '';
  return (
    '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Receipt</title>' +
    `<style>${STYLE}</style></head><body>` +
    `<div class="store">${e((store.name || DEFAULT_STORE_NAME).toUpperCase())}</div>` +
    `<div class="center">${e(store.address)}</div>` +
    `<div class="center">Phone: ${e(store.phone)}</div>` +
    '<div class="divider"></div>' +
    `<div>Bill No: ${e(bill.bill_number || 'INV-0001')}</div>` +
    `<div>Date: ${e(now.toLocaleString('en-IN'))}</div>` +
    customer +
    '<table><thead><tr><th align="left">Item</th><th class="qty">Qty</th><th class="price">Price</th></tr></thead>' +
    `<tbody>${rows}</tbody>` +
    // The total is what the bill charged, to the paisa, as the till showed it.
    `<tfoot><tr class="total"><td colspan="2" align="left">Net Total:</td><td class="price">${e(formatAmount(bill.net_amount ?? 0, { legacyDecimals: 2 }))}</td></tr></tfoot>` +
    '</table>' +
    '<div class="divider"></div>' +
    '<div class="center"><b>Thank You for Shopping!</b></div>' +
    '<div class="center">Visit Again</div>' +
    '</body></html>'
  );
}

/** Hands the receipt to the print path; a failing host print command is only logged. */
export function printReceipt(bill: ReceiptBill): void {
  const store: ReceiptStore = {
    name: settingsStore.get('store_name') ?? '',
    address: settingsStore.get('store_address') ?? '',
    phone: settingsStore.get('store_phone') ?? '',
  };
  printHtml(receiptHtml(bill, store));
}
