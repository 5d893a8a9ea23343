// "Bill Summary" and the payment: method, cash tendered and change, WhatsApp, Generate.
import { Banknote, CreditCard, Receipt, Smartphone } from 'lucide-react';
import { useCurrency } from '../../shared/currency';
import type { PaymentMode } from '../billService';
import { useCartStore } from '../cartStore';
import { cashShort, changeDue, readNumber } from './billingRules';

const MODES: ReadonlyArray<{ value: PaymentMode; label: string; icon: typeof Banknote }> = [
  { value: 'CASH', label: 'Cash', icon: Banknote },
  { value: 'CARD', label: 'Card', icon: CreditCard },
  { value: 'UPI', label: 'UPI', icon: Smartphone },
];

interface Props {
  paymentMode: PaymentMode;
  onPaymentMode(mode: PaymentMode): void;
  cashTendered: string;
  onCashTendered(text: string): void;
  generating: boolean;
  onGenerate(): void;
}

export function BillSummary({
  paymentMode,
  onPaymentMode,
  cashTendered,
  onCashTendered,
  generating,
  onGenerate,
}: Props) {
  const { format } = useCurrency();
  const empty = useCartStore((s) => s.items.length === 0);
  const gross = useCartStore((s) => s.getGrossTotal());
  const discount = useCartStore((s) => s.getTotalDiscount());
  const couponCode = useCartStore((s) => s.couponCode);
  const couponDiscount = useCartStore((s) => s.getCouponDiscount());
  const pointsRedeemed = useCartStore((s) => s.pointsRedeemed);
  const pointsDiscount = useCartStore((s) => s.getPointsDiscount());
  const gst = useCartStore((s) => s.getGstTotal());
  const payable = useCartStore((s) => s.getPayable());
  const sendWhatsapp = useCartStore((s) => s.sendWhatsapp);
  const setSendWhatsapp = useCartStore((s) => s.setSendWhatsapp);

  const tendered = readNumber(cashTendered);
  const showChange = paymentMode === 'CASH' && cashTendered.trim() !== '' && !cashShort(tendered, payable);

  return (
    <section className="panel till-summary" aria-label="Bill Summary">
      <h3 className="panel-title">
        <Receipt size={16} aria-hidden="true" /> Bill Summary
      </h3>
      <dl className="till-sums">
        <div>
          <dt>Gross Amount</dt>
          <dd>{format(gross)}</dd>
        </div>
        <div>
          <dt>Discount Applied</dt>
          <dd>-{format(discount)}</dd>
        </div>
        {couponDiscount > 0 && (
          <div>
            <dt>Coupon ({couponCode})</dt>
            <dd>-{format(couponDiscount)}</dd>
          </div>
        )}
        {pointsDiscount > 0 && (
          <div>
            <dt>Points ({pointsRedeemed})</dt>
            <dd>-{format(pointsDiscount)}</dd>
          </div>
        )}
        <div>
          <dt>Tax (GST)</dt>
          <dd>{format(gst, { legacyDecimals: 2 })}</dd>
        </div>
        <div className="till-payable">
          <dt>Payable</dt>
          <dd data-testid="payable">{format(payable, { legacyDecimals: 2 })}</dd>
        </div>
      </dl>

      <fieldset className="till-modes">
        <legend>Payment Method</legend>
        {MODES.map(({ value, label, icon: Icon }) => (
          <label key={value} className={paymentMode === value ? 'till-mode active' : 'till-mode'}>
            <input
              type="radio"
              name="payment-mode"
              value={value}
              checked={paymentMode === value}
              onChange={() => onPaymentMode(value)}
            />
            <Icon size={15} aria-hidden="true" /> {label}
          </label>
        ))}
      </fieldset>

      {paymentMode === 'CASH' && (
        <label className="form-field">
          <span>Cash Tendered</span>
          <input
            type="number"
            min={0}
            step="any"
            value={cashTendered}
            onChange={(e) => onCashTendered(e.target.value)}
            placeholder="₹ 0.00"
          />
        </label>
      )}
      {showChange && (
        <p className="till-change">Change: {format(changeDue(tendered, payable), { legacyDecimals: 2 })}</p>
      )}

      <label className="switch-row till-whatsapp">
        <span className="switch-label">Send receipt via WhatsApp</span>
        <input type="checkbox" checked={sendWhatsapp} onChange={(e) => setSendWhatsapp(e.target.checked)} />
      </label>

      <button
        type="button"
        className="btn btn-primary till-generate"
        disabled={empty || generating}
        onClick={onGenerate}
      >
        Generate &amp; Print Bill (Ctrl+S)
      </button>
    </section>
  );
}
