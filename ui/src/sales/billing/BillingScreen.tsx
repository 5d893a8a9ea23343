// The till: products in by scan, search or quick add; salesman, customer, coupon and points;
// payment; the bill. Driven from the keyboard and a keyboard-emulating scanner.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useSessionStore } from '../../access/sessionStore';
import { getPointsBalance } from '../../customers/loyaltyService';
import { settingsStore, useSettingsStore } from '../../data/settingsStore';
import { showToast } from '../../shared/toast';
import {
  detectBarcodeFormat,
  getProductByBarcode,
  getQuickAddProducts,
  type Product,
} from '../../inventory/productService';
import { getActiveSalesmen, type Salesman } from '../../staff/salesmanService';
import { watchBarcodeScanner } from '../barcodeScanner';
import type { PaymentMode } from '../billService';
import { cartStore, useCartStore } from '../cartStore';
import { fetchRecommendations, recommendationEndpoint, recommendedNames } from '../recommendations';
import { BillSummary } from './BillSummary';
import {
  addRefusal,
  cartLineFromProduct,
  RECOMMENDATION_CUSTOMER_ID,
  RECOMMENDATION_WAIT_MS,
  readNumber,
  SCAN_MIN_LENGTH,
} from './billingRules';
import { CartPanel } from './CartPanel';
import { completeSale } from './completeSale';
import { CouponCard } from './CouponCard';
import { CustomerCard } from './CustomerCard';
import { LastBillBanner, type LastBill } from './LastBillBanner';
import { PointsCard } from './PointsCard';
import { ProductSearch } from './ProductSearch';
import { QuickAddCard } from './QuickAddCard';
import { SuggestionStrip } from './SuggestionStrip';
import { TransactionDetails } from './TransactionDetails';
import './billing.css';

const FOCUS_AFTER_SALE_MS = 100;

const defaultCommissionPct = () => readNumber(settingsStore.get('default_commission_pct') ?? '');

/** The attached customer's ledger balance, read again whenever another customer is attached. */
function usePointsBalance(customerId: number | null): number {
  const [balance, setBalance] = useState(0);
  useEffect(() => {
    if (customerId === null) {
      setBalance(0);
      return;
    }
    let current = true;
    getPointsBalance(customerId).then(
      (points) => current && setBalance(Number(points) || 0),
      () => current && setBalance(0),
    );
    return () => {
      current = false;
    };
  }, [customerId]);
  return balance;
}

/** Suggestions for the cart, asked 400 ms after its lines last changed, while enabled. */
function useSuggestions(): string[] {
  const items = useCartStore((s) => s.items);
  const enabled = useSettingsStore((s) => s.get('ai_enabled') === 'true');
  const [names, setNames] = useState<string[]>([]);
  useEffect(() => {
    if (!enabled || items.length === 0) {
      setNames([]);
      return;
    }
    const productNames = items.map((l) => l.product_name);
    let current = true;
    const timer = setTimeout(() => {
      void fetchRecommendations(RECOMMENDATION_CUSTOMER_ID, productNames, recommendationEndpoint()).then((answer) => {
        const list = recommendedNames(answer);
        if (current && list) setNames(list);
      });
    }, RECOMMENDATION_WAIT_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [enabled, items]);
  return names;
}

export function BillingScreen() {
  const searchRef = useRef<HTMLInputElement>(null);
  const [searchText, setSearchText] = useState('');
  const [quickAdd, setQuickAdd] = useState<Product[]>([]);
  const [salesmen, setSalesmen] = useState<Salesman[]>([]);
  const [paymentMode, setPaymentMode] = useState<PaymentMode>('CASH');
  const [cashTendered, setCashTendered] = useState('');
  const [lastBill, setLastBill] = useState<LastBill | null>(null);
  const [generating, setGenerating] = useState(false);
  // Bumped after each sale: the customer and coupon cards start afresh, their boxes empty.
  const [saleCount, setSaleCount] = useState(0);
  const hasLines = useCartStore((s) => s.items.length > 0);
  const customer = useCartStore((s) => s.customer);
  const pointsBalance = usePointsBalance(customer?.id ?? null);
  const suggestions = useSuggestions();

  const focusSearch = useCallback(() => searchRef.current?.focus(), []);

  useEffect(() => {
    getActiveSalesmen().then(setSalesmen, (err: unknown) =>
      console.error('[billing] Salesmen could not be read:', err),
    );
    cartStore.getState().setCommissionPct(defaultCommissionPct());
    getQuickAddProducts().then(setQuickAdd, (err: unknown) =>
      console.error('[billing] Quick-add products could not be read:', err),
    );
    void cartStore.getState().loadRupeesPerPoint();
    focusSearch();
  }, [focusSearch]);

  const addProduct = useCallback(
    (product: Product) => {
      const refusal = addRefusal(product, cartStore.getState().items);
      if (refusal) {
        showToast(refusal, 'error');
        return;
      }
      cartStore.getState().addItem(cartLineFromProduct(product));
      setSearchText('');
      focusSearch();
    },
    [focusSearch],
  );

  useEffect(() => {
    const onScan = async (text: string) => {
      try {
        const detected = await detectBarcodeFormat(text);
        if (!detected.valid) {
          showToast(`Unrecognized barcode format: "${text}"`, 'error');
          return;
        }
        // The exact code, looked up directly: a search stops at 50 rows, which a short code
        // found inside many longer ones can fill without the one it names.
        const product = await getProductByBarcode(detected.value);
        if (!product) {
          showToast(`Product not found for barcode: ${detected.value}`, 'error');
          return;
        }
        addProduct(product);
      } catch (err) {
        console.error('[billing] Scan could not be handled:', err);
      }
    };
    return watchBarcodeScanner({ onScan: (text) => void onScan(text), minLength: SCAN_MIN_LENGTH });
  }, [addProduct]);

  // A second Generate while one is running would make the sale twice.
  const busy = useRef(false);
  const generate = useCallback(async () => {
    if (busy.current) return;
    busy.current = true;
    setGenerating(true);
    try {
      const lines = cartStore.getState().items;
      const bill = await completeSale(paymentMode, cashTendered, useSessionStore.getState().user);
      if (!bill) return;
      setLastBill({ id: bill.id, bill_number: bill.bill_number, net_amount: bill.net_amount, firstLine: lines[0] });
      cartStore.getState().clearCart();
      setCashTendered('');
      setSaleCount((n) => n + 1);
      setTimeout(focusSearch, FOCUS_AFTER_SALE_MS);
    } finally {
      busy.current = false;
      setGenerating(false);
    }
  }, [paymentMode, cashTendered, focusSearch]);

  const generateRef = useRef(generate);
  generateRef.current = generate;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!e.ctrlKey || e.shiftKey || e.altKey) return;
      const key = e.key.toLowerCase();
      if (key === 'f') {
        e.preventDefault();
        focusSearch();
      } else if (key === 's') {
        e.preventDefault();
        void generateRef.current();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [focusSearch]);

  const pickSuggestion = (name: string) => {
    setSearchText(name);
    focusSearch();
  };

  return (
    <div className="till" data-screen="billing">
      <div className="till-main">
        <ProductSearch text={searchText} onTextChange={setSearchText} inputRef={searchRef} onAdd={addProduct} />
        {lastBill && <LastBillBanner bill={lastBill} />}
        <QuickAddCard products={quickAdd} onAdd={addProduct} />
        <SuggestionStrip names={suggestions} onPick={pickSuggestion} />
        <CartPanel />
      </div>
      <aside className="till-side">
        <TransactionDetails salesmen={salesmen} defaultCommissionPct={defaultCommissionPct} />
        <CustomerCard key={`customer-${saleCount}`} pointsBalance={pointsBalance} />
        {hasLines && <CouponCard key={`coupon-${saleCount}`} />}
        {customer && hasLines && pointsBalance > 0 && <PointsCard pointsBalance={pointsBalance} />}
        <BillSummary
          paymentMode={paymentMode}
          onPaymentMode={setPaymentMode}
          cashTendered={cashTendered}
          onCashTendered={setCashTendered}
          generating={generating}
          onGenerate={() => void generate()}
        />
      </aside>
    </div>
  );
}
