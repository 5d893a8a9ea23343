// The sale being built on the billing screen: its lines, salesman, customer, coupon and points,
// with the running totals computed on demand. Held in memory only.
import { create } from 'zustand';
import { getLoyaltyConfig } from '../customers/loyaltyService';

/** One product in the cart, in the order products were first added. */
export interface CartLine {
  product_id: number;
  product_name: string;
  barcode: string;
  barcode_format: string;
  image_key: string | null;
  quantity: number;
  mrp: number;
  selling_price: number;
  purchase_price: number;
  discount: number;
  gst_rate: number;
  /** Stock when the line was added: the upper bound of `quantity`. */
  stock_quantity: number;
}

export interface CartCustomer {
  id: number;
  name: string;
  phone: string;
  tier: string;
  loyalty_points: number;
}

export interface CartFields {
  items: CartLine[];
  salesmanId: number | null;
  salesmanName: string;
  commissionPct: number;
  customer: CartCustomer | null;
  couponCode: string;
  couponDiscount: number;
  pointsRedeemed: number;
  sendWhatsapp: boolean;
  rupeesPerPoint: number;
}

export interface CartState extends CartFields {
  addItem(line: CartLine): void;
  removeItem(productId: number): void;
  updateQuantity(productId: number, quantity: number): void;
  updateDiscount(productId: number, discount: number): void;
  updateSellingPrice(productId: number, price: number): void;
  setSalesman(id: number | null, name: string, commissionPct: number): void;
  setCommissionPct(pct: number): void;
  setCustomer(customer: CartCustomer | null): void;
  setCoupon(code: string, discount: number): void;
  clearCoupon(): void;
  setPointsRedeemed(points: number): void;
  setSendWhatsapp(send: boolean): void;
  loadRupeesPerPoint(): Promise<void>;
  clearCart(): void;
  getGrossTotal(): number;
  getNetTotal(): number;
  getTotalDiscount(): number;
  getGstTotal(): number;
  getCouponDiscount(): number;
  getPointsDiscount(): number;
  getPayable(): number;
}

export const EMPTY_CART: Readonly<CartFields> = Object.freeze({
  items: [],
  salesmanId: null,
  salesmanName: '',
  commissionPct: 0,
  customer: null,
  couponCode: '',
  couponDiscount: 0,
  pointsRedeemed: 0,
  sendWhatsapp: false,
  rupeesPerPoint: 0.25,
});

// ---- totals, pure over the cart's fields (the bill engine computes the same figures)

const lineNet = (l: CartLine) => (l.selling_price - l.discount) * l.quantity;

export const grossTotal = (c: Pick<CartFields, 'items'>) => c.items.reduce((s, l) => s + l.mrp * l.quantity, 0);
export const netTotal = (c: Pick<CartFields, 'items'>) => c.items.reduce((s, l) => s + lineNet(l), 0);
export const gstTotal = (c: Pick<CartFields, 'items'>) =>
  c.items.reduce((s, l) => s + (lineNet(l) * l.gst_rate) / 100, 0);

/** Points are worth at most half the net total. */
export function pointsDiscount(
  c: Pick<CartFields, 'items' | 'customer' | 'pointsRedeemed' | 'rupeesPerPoint'>,
): number {
  if (!c.customer) return 0;
  return Math.min(c.pointsRedeemed * c.rupeesPerPoint, netTotal(c) / 2);
}

export function payable(c: CartFields): number {
  return Math.max(0, netTotal(c) + gstTotal(c) - c.couponDiscount - pointsDiscount(c));
}

function clampQuantity(quantity: number, stock: number): number {
  if (!Number.isFinite(quantity)) return 1;
  return Math.min(Math.max(quantity, 1), stock);
}

export const useCartStore = create<CartState>()((set, get) => {
  const changeLine = (productId: number, change: (line: CartLine) => Partial<CartLine>) =>
    set((s) => ({ items: s.items.map((l) => (l.product_id === productId ? { ...l, ...change(l) } : l)) }));

  return {
    ...EMPTY_CART,
    items: [],

    addItem(line) {
      const { items } = get();
      const existing = items.find((l) => l.product_id === line.product_id);
      if (existing) {
        if (existing.quantity >= existing.stock_quantity) return;
        changeLine(line.product_id, (l) => ({ quantity: l.quantity + 1 }));
        return;
      }
      if (line.stock_quantity <= 0) return;
      set({ items: [...items, { ...line, quantity: 1 }] });
    },
    removeItem(productId) {
      set((s) => ({ items: s.items.filter((l) => l.product_id !== productId) }));
    },
    updateQuantity(productId, quantity) {
      changeLine(productId, (l) => ({ quantity: clampQuantity(quantity, l.stock_quantity) }));
    },
    updateDiscount(productId, discount) {
      changeLine(productId, () => ({ discount: Math.max(0, discount) }));
    },
    updateSellingPrice(productId, price) {
      changeLine(productId, () => ({ selling_price: price }));
    },
    setSalesman(id, name, commissionPct) {
      set({ salesmanId: id, salesmanName: name, commissionPct });
    },
    setCommissionPct(pct) {
      set({ commissionPct: pct });
    },
    setCustomer(customer) {
      set({ customer, pointsRedeemed: 0 });
    },
    setCoupon(code, discount) {
      set({ couponCode: code, couponDiscount: discount });
    },
    clearCoupon() {
      set({ couponCode: '', couponDiscount: 0 });
    },
    setPointsRedeemed(points) {
      set({ pointsRedeemed: points });
    },
    setSendWhatsapp(send) {
      set({ sendWhatsapp: send });
    },
    // The core answers the rate, or its fallback when the row is missing or unreadable.
    async loadRupeesPerPoint() {
      try {
        const rate = Number((await getLoyaltyConfig()).rupees_per_point);
        if (Number.isFinite(rate)) set({ rupeesPerPoint: rate });
      } catch (err) {
        console.warn('[cart] The points rate could not be read:', err);
      }
    },
    clearCart() {
      set((s) => ({ ...EMPTY_CART, items: [], rupeesPerPoint: s.rupeesPerPoint }));
    },

    getGrossTotal: () => grossTotal(get()),
    getNetTotal: () => netTotal(get()),
    getTotalDiscount: () => grossTotal(get()) - netTotal(get()),
    getGstTotal: () => gstTotal(get()),
    getCouponDiscount: () => get().couponDiscount,
    getPointsDiscount: () => pointsDiscount(get()),
    getPayable: () => payable(get()),
  };
});

/** The same store, for code outside components (`cartStore.getState().clearCart()`). */
export const cartStore = useCartStore;
