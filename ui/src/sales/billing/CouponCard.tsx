// "Coupon": one coupon per bill, checked against the net total before GST when applied.
import { useState } from 'react';
import { Ticket, X } from 'lucide-react';
import { validateCoupon } from '../../customers/couponService';
import { useCurrency } from '../../shared/currency';
import { showToast } from '../../shared/toast';
import { cartStore, useCartStore } from '../cartStore';

export function CouponCard() {
  const { format } = useCurrency();
  const couponCode = useCartStore((s) => s.couponCode);
  const couponDiscount = useCartStore((s) => s.couponDiscount);
  const clearCoupon = useCartStore((s) => s.clearCoupon);
  const [code, setCode] = useState('');
  const [applying, setApplying] = useState(false);

  const apply = async () => {
    const typed = code.trim();
    if (typed === '' || applying) return;
    setApplying(true);
    try {
      const cart = cartStore.getState();
      const answer = await validateCoupon(typed, cart.getNetTotal(), cart.customer?.id ?? null);
      if (answer.valid && answer.discount) {
        cartStore.getState().setCoupon(typed, answer.discount);
        showToast(answer.message || 'Coupon applied successfully', 'success');
      } else {
        showToast((!answer.valid && answer.reason) || answer.message || 'Invalid coupon', 'error');
      }
    } catch (err) {
      console.error('[billing] Coupon check failed:', err);
      showToast('Invalid coupon', 'error');
    } finally {
      setApplying(false);
    }
  };

  return (
    <section className="panel till-coupon" aria-label="Coupon">
      <h3 className="panel-title">
        <Ticket size={16} aria-hidden="true" /> Coupon
      </h3>
      {couponCode !== '' ? (
        <div className="till-applied" data-coupon={couponCode}>
          <span className="till-applied-code">{couponCode}</span>
          <span className="till-applied-amount">-{format(couponDiscount)}</span>
          <button
            type="button"
            className="icon-button"
            title="Remove coupon"
            aria-label="Remove coupon"
            onClick={clearCoupon}
          >
            <X size={15} aria-hidden="true" />
          </button>
        </div>
      ) : (
        <div className="till-inline">
          <input
            type="text"
            className="till-input"
            value={code}
            onChange={(e) => setCode(e.target.value.toUpperCase())}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                void apply();
              }
            }}
            placeholder="Enter coupon code"
            aria-label="Enter coupon code"
            autoComplete="off"
          />
          <button
            type="button"
            className="btn btn-primary btn-small"
            disabled={applying || code.trim() === ''}
            onClick={() => void apply()}
          >
            Apply
          </button>
        </div>
      )}
    </section>
  );
}
