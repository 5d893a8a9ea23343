// "Transaction Details": who made the sale, and the commission rate a manager may change.
import { UserCheck } from 'lucide-react';
import { useSessionStore } from '../../access/sessionStore';
import { isManager } from '../../access/userService';
import type { Salesman } from '../../staff/salesmanService';
import { useCartStore } from '../cartStore';
import { readNumber, salesmanLabel } from './billingRules';
import { NumberCell } from './NumberCell';

interface Props {
  salesmen: Salesman[];
  /** The settings' default rate, used when no salesman is chosen. */
  defaultCommissionPct(): number;
}

export function TransactionDetails({ salesmen, defaultCommissionPct }: Props) {
  const manager = useSessionStore((s) => isManager(s.user?.role));
  const salesmanId = useCartStore((s) => s.salesmanId);
  const commissionPct = useCartStore((s) => s.commissionPct);
  const setSalesman = useCartStore((s) => s.setSalesman);
  const setCommissionPct = useCartStore((s) => s.setCommissionPct);

  const choose = (value: string) => {
    const chosen = salesmen.find((s) => String(s.id) === value);
    if (chosen) setSalesman(chosen.id, chosen.name, chosen.default_commission_pct ?? 0);
    else setSalesman(null, '', defaultCommissionPct());
  };

  return (
    <section className="panel till-details" aria-label="Transaction Details">
      <h3 className="panel-title">
        <UserCheck size={16} aria-hidden="true" /> Transaction Details
      </h3>
      <label className="form-field">
        <span>Assigned Salesman</span>
        <select value={salesmanId === null ? '' : String(salesmanId)} onChange={(e) => choose(e.target.value)}>
          <option value="">(No Salesman)</option>
          {salesmen.map((s) => (
            <option key={s.id} value={String(s.id)}>
              {salesmanLabel(s)}
            </option>
          ))}
        </select>
      </label>
      {manager && (
        <label className="form-field">
          <span>Commission Rate (%)</span>
          <NumberCell
            className="till-input"
            value={commissionPct}
            label="Commission Rate (%)"
            step={0.5}
            onChange={(text) => {
              setCommissionPct(readNumber(text));
              return true;
            }}
          />
        </label>
      )}
    </section>
  );
}
