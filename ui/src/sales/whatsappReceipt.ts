// The receipt as a WhatsApp text: the click-to-chat link opens with the text filled in and the
// person sends it. Inside the desktop host a link opened in a new window goes to the desktop's
// browser.
import { getCustomerById } from '../customers/loyaltyService';
import { getSettings } from '../data/settingsService';
import { settingsStore } from '../data/settingsStore';
import { formatAmount } from '../shared/currency';
import type { Bill, BillItem } from './billService';
import type { CartLine } from './cartStore';
import { localDateOf } from '../shared/stamp';

export const DEFAULT_STORE_NAME = 'ZNT Storvane';
const RULE = '-'.repeat(26);
const CHAT = 'https://wa.me/';

export type SaleLine = Pick<CartLine, 'product_name' | 'quantity' | 'selling_price' | 'discount'>;
export type HistoryLine = Pick<BillItem, 'product_name' | 'quantity' | 'total'>;
type ReceiptBill = Pick<
  Bill,
  | 'bill_number'
  | 'customer_name'
  | 'net_amount'
  | 'payment_mode'
  | 'created_at'
  | 'coupon_code'
  | 'coupon_discount'
  | 'points_earned'
  | 'points_redeemed'
>;

const money = (amount: number) => formatAmount(amount);
const storeNameOr = (name: string | null | undefined) => (name ? name : DEFAULT_STORE_NAME);

/** The text sent right after a sale, with the cart's lines. */
export function saleReceiptText(
  storeName: string,
  bill: Pick<ReceiptBill, 'bill_number' | 'customer_name' | 'net_amount' | 'payment_mode'>,
  lines: SaleLine[],
  pointsEarned: number,
  today: Date = new Date(),
): string {
  return [
    `*Receipt from ${storeName}*`,
    `Bill No: ${bill.bill_number}`,
    `Customer: ${bill.customer_name}`,
    `Date: ${today.toLocaleDateString('en-IN')}`,
    RULE,
    ...lines.map((l) => `${l.product_name} x ${l.quantity} = ${money((l.selling_price - l.discount) * l.quantity)}`),
    RULE,
    `*Total: ${money(bill.net_amount)}*`,
    `Mode: ${bill.payment_mode}`,
    `Points Earned: ${pointsEarned}`,
    '',
    'Thank you!',
  ].join('\n');
}

/** The text sent again from the bill history, with the bill's stored items. */
export function historyReceiptText(storeName: string, bill: ReceiptBill, items: HistoryLine[]): string {
  const lines = [
    `*Receipt from ${storeName}*`,
    `Bill No: ${bill.bill_number}`,
    `Date: ${localDateOf(bill.created_at)}`,
  ];
  if (bill.customer_name) lines.push(`Customer: ${bill.customer_name}`);
  lines.push(RULE, ...items.map((i) => `${i.product_name} x ${i.quantity} = ${money(i.total)}`), RULE);
  lines.push(`*Total: ${money(bill.net_amount)}*`, `Mode: ${bill.payment_mode}`);
  if (bill.coupon_code) lines.push(`Coupon: ${bill.coupon_code} (-${money(bill.coupon_discount)})`);
  if (bill.points_earned > 0) lines.push(`Points Earned: ${bill.points_earned}`);
  if (bill.points_redeemed > 0) lines.push(`Points Redeemed: ${bill.points_redeemed}`);
  lines.push('', 'Thank you!');
  return lines.join('\n');
}

/** The chat with 91 and the phone's digits; without digits, the chooser of chats. */
export function whatsappLink(phone: string, text: string): string {
  const digits = phone.replace(/\D/g, '');
  return `${CHAT}${digits ? `91${digits}` : ''}?text=${encodeURIComponent(text)}`;
}

/**
 * The phone of the customer the bill was made for, by the id the sale recorded; empty for a
 * walk-in bill (a name alone could be anyone's) or a customer since deleted.
 */
export async function historyReceiptPhone(bill: Pick<Bill, 'customer_id'>): Promise<string> {
  if (bill.customer_id === null || bill.customer_id === undefined) return '';
  return (await getCustomerById(bill.customer_id))?.phone ?? '';
}

async function storeNameFromTable(): Promise<string> {
  const row = (await getSettings()).find((r) => r.key === 'store_name');
  return storeNameOr(row?.value);
}

export function shareReceiptOnWhatsapp(
  form: 'sale',
  bill: Bill,
  lines: SaleLine[],
  phone: string,
  pointsEarned: number,
): Promise<void>;
export function shareReceiptOnWhatsapp(form: 'history', bill: Bill, lines: HistoryLine[], phone: string): Promise<void>;
export async function shareReceiptOnWhatsapp(
  form: 'sale' | 'history',
  bill: Bill,
  lines: SaleLine[] | HistoryLine[],
  phone: string,
  pointsEarned = 0,
): Promise<void> {
  const text =
    form === 'sale'
      ? saleReceiptText(await storeNameFromTable(), bill, lines as SaleLine[], pointsEarned)
      : historyReceiptText(storeNameOr(settingsStore.get('store_name')), bill, lines as HistoryLine[]);
  window.open(whatsappLink(phone, text), '_blank', 'noopener,noreferrer');
}
