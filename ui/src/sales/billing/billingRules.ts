// The till's decisions that need no screen: what adding a product does, what Enter in the search
// box picks, how many points may be redeemed, how a quick-add button reads.
import type { Product } from '../../inventory/productService';
import type { CartLine } from '../cartStore';

export const SCAN_MIN_LENGTH = 6;
export const MIN_POINTS_TO_REDEEM = 100;
export const RECOMMENDATION_WAIT_MS = 400;
/** The recommendation request names a fixed customer, never the attached one. */
export const RECOMMENDATION_CUSTOMER_ID = 99;

export const CATEGORY_ACCENTS: Readonly<Record<string, string>> = Object.freeze({
  Beverages: '#0ea5e9',
  Snacks: '#f59e0b',
  Dairy: '#6366f1',
  Bakery: '#ec4899',
  Fruits: '#22c55e',
  Vegetables: '#16a34a',
  Meat: '#ef4444',
  Frozen: '#38bdf8',
  Personal: '#a855f7',
  Household: '#64748b',
  Medicines: '#10b981',
  Electronics: '#f97316',
});

/** The category's bar colour, or null for the theme's accent. */
export function categoryAccent(category: string | null | undefined): string | null {
  return category && Object.hasOwn(CATEGORY_ACCENTS, category) ? CATEGORY_ACCENTS[category] : null;
}

/** Phones of up to four characters are shown whole; longer ones keep only their last four. */
export function maskPhone(phone: string): string {
  if (phone.length <= 4) return phone;
  return 'X'.repeat(phone.length - 4) + phone.slice(-4);
}

export function salesmanLabel(s: { name: string; phone?: string | null }): string {
  const phone = s.phone ?? '';
  return phone === '' ? s.name : `${s.name} - ${maskPhone(phone)}`;
}

/** A number typed into a field, or the fallback when it does not read as one. */
export function readNumber(text: string, fallback = 0): number {
  if (text.trim() === '') return fallback;
  const n = Number(text);
  return Number.isFinite(n) ? n : fallback;
}

/** Money in whole paise, so that float dust never decides a comparison. */
export const toPaise = (rupees: number): number => Math.round(rupees * 100);

/**
 * Cash is short when it is below the payable to the paisa. The till shows the payable, the change
 * and the bill's total to the paisa too, so the cashier can tender exactly the figure on the screen.
 */
export const cashShort = (tendered: number, payable: number): boolean => toPaise(tendered) < toPaise(payable);

/** The change to hand back, in rupees to the paisa; never below 0. */
export const changeDue = (tendered: number, payable: number): number =>
  Math.max(0, toPaise(tendered) - toPaise(payable)) / 100;

/** A quantity as typed: a whole number, 1 when it does not parse, never above the stock. */
export function readQuantity(text: string, stock: number): number {
  const n = Number.parseInt(text, 10);
  return Math.min(Number.isFinite(n) ? n : 1, stock);
}

export function cartLineFromProduct(p: Product): CartLine {
  return {
    product_id: p.id,
    product_name: p.name,
    barcode: p.barcode ?? '',
    quantity: 1,
    purchase_price: p.purchase_price,
    mrp: p.mrp,
    selling_price: p.selling_price ?? 0,
    discount: 0,
    gst_rate: p.gst_rate,
    stock_quantity: p.stock_quantity,
    image_key: p.image_key,
    barcode_format: p.barcode_format,
  };
}

/** Why the product cannot go into the cart, or null when it can. */
export function addRefusal(
  p: Pick<Product, 'id' | 'name' | 'stock_quantity'>,
  items: readonly CartLine[],
): string | null {
  if (p.stock_quantity <= 0) return `⚠️ ${p.name} is completely out of stock!`;
  const line = items.find((l) => l.product_id === p.id);
  if (line && line.quantity >= p.stock_quantity) return `⚠️ Cannot add more. Only ${p.stock_quantity} units available.`;
  return null;
}

/** Enter in the search box: the exact code, else the only result, else nothing. */
export function pickOnEnter<T extends Pick<Product, 'barcode'>>(text: string, results: readonly T[]): T | null {
  const code = text.trim();
  if (code === '') return null;
  return results.find((p) => p.barcode === code) ?? (results.length === 1 ? results[0] : null);
}

export type Redemption = { ok: true; points: number } | { ok: false; message: string };

/** The points a "Redeem Points" press takes: all it may, up to half the net total. */
export function redeemablePoints(balance: number, customerPoints: number, netTotal: number): Redemption {
  if (balance < MIN_POINTS_TO_REDEEM) return { ok: false, message: 'Minimum 100 points required to redeem' };
  const points = Math.min(customerPoints, balance, Math.floor(0.5 * netTotal));
  if (!(points > 0)) return { ok: false, message: 'Invalid redemption amount or net total too low' };
  return { ok: true, points };
}

export interface StockBadge {
  label: string;
  tone: 'out' | 'low' | 'ok';
  disabled: boolean;
  title: string;
}

export function stockBadge(p: Pick<Product, 'name' | 'stock_quantity' | 'reorder_point'>): StockBadge {
  const stock = p.stock_quantity;
  if (stock <= 0) return { label: 'Out of Stock', tone: 'out', disabled: true, title: 'Out of stock' };
  const reorder = p.reorder_point ? p.reorder_point : 5;
  const title = `${p.name} — Stock: ${stock}`;
  if (stock <= reorder) return { label: `Low: ${stock}`, tone: 'low', disabled: false, title };
  return { label: `${stock} left`, tone: 'ok', disabled: false, title };
}

/** A change that lowers a price or raises a discount needs a supervisor unless a manager makes it. */
export function needsApproval(
  role: string | undefined,
  current: number,
  next: number,
  direction: 'price' | 'discount',
): boolean {
  if (role === 'ADMIN' || role === 'SUPERADMIN') return false;
  return direction === 'price' ? next < current : next > current;
}

/** Ten digits exactly, as the registration form and its pre-fill want. */
export const isTenDigitPhone = (text: string): boolean => /^\d{10}$/.test(text);
