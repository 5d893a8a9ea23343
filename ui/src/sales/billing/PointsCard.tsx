// "Points Redemption": the attached customer's points taken off the bill, at most half the net.
import { Star, X } from 'lucide-react';
import { useCurrency } from '../../shared/currency';
import { showToast } from '../../shared/toast';
import { cartStore, useCartStore } from '../cartStore';
import { redeemablePoints } from './billingRules';

export function PointsCard({ pointsBalance }: { pointsBalance: number }) {
  const { format } = useCurrency();
  const pointsRedeemed = useCartStore((s) => s.pointsRedeemed);
  const rupeesPerPoint = useCartStore((s) => s.rupeesPerPoint);
  const pointsDiscount = useCartStore((s) => s.getPointsDiscount());
  const setPointsRedeemed = useCartStore((s) => s.setPointsRedeemed);

  const redeem = () => {
    const cart = cartStore.getState();
    const answer = redeemablePoints(pointsBalance, cart.customer?.loyalty_points ?? 0, cart.getNetTotal());
    if (!answer.ok) {
      showToast(answer.message, 'error');
      return;
    }
    setPointsRedeemed(answer.points);
    showToast(`Redeemed ${answer.points} points!`, 'success');
  };

  return (
    <section className="panel till-points" aria-label="Points Redemption">
      <h3 className="panel-title">
        <Star size={16} aria-hidden="true" /> Points Redemption
      </h3>
      <p className="panel-caption">
        Available: {pointsBalance} pts (1 pt = {format(rupeesPerPoint, { legacyDecimals: 2 })})
      </p>
      {pointsRedeemed > 0 ? (
        <div className="till-applied">
          <span className="till-applied-code">
            {pointsRedeemed} pts = -{format(pointsDiscount)}
          </span>
          <button
            type="button"
            className="icon-button"
            title="Remove points"
            aria-label="Remove points"
            onClick={() => setPointsRedeemed(0)}
          >
            <X size={15} aria-hidden="true" />
          </button>
        </div>
      ) : (
        <button type="button" className="btn btn-secondary btn-small" onClick={redeem}>
          Redeem Points
        </button>
      )}
    </section>
  );
}
