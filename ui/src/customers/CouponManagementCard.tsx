// The settings card where the owner lists, creates, edits and deactivates coupons open to every
// customer.
import { useCallback, useEffect, useState, type FormEvent } from 'react';
import { Plus, Ticket } from 'lucide-react';
import { confirmDialog } from '../shared/confirmDialog';
import { useCurrency } from '../shared/currency';
import { errorText, showToast } from '../shared/toast';
import {
  capHint,
  checkCouponForm,
  couponFieldsOf,
  couponStatus,
  describeCoupon,
  formOfCoupon,
  NEW_COUPON_FORM,
  STATUS_TONE,
  valueHint,
  warningsQuestion,
  type CouponForm,
  type StatusTone,
} from './couponForm';
import { addCoupon, deactivateCoupon, getCoupons, updateCoupon, type Coupon } from './couponService';

const TONE_COLOUR: Record<StatusTone, string> = {
  red: 'var(--red)',
  muted: 'var(--text-muted)',
  orange: 'var(--orange)',
  green: 'var(--green)',
};

export function CouponManagementCard() {
  const { format } = useCurrency();
  const [coupons, setCoupons] = useState<Coupon[]>([]);
  const [form, setForm] = useState<CouponForm | null>(null);
  const [editing, setEditing] = useState<Coupon | null>(null);
  const [saving, setSaving] = useState(false);

  const load = useCallback(async () => {
    try {
      setCoupons(await getCoupons());
    } catch (err) {
      // The list stays as it was.
      console.warn('[coupons] The coupon list could not be read:', err);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const close = () => {
    setForm(null);
    setEditing(null);
  };
  const openNew = () => {
    setEditing(null);
    setForm({ ...NEW_COUPON_FORM });
  };
  const openEdit = (coupon: Coupon) => {
    setEditing(coupon);
    setForm(formOfCoupon(coupon));
  };
  const change = (patch: Partial<CouponForm>) => setForm((f) => (f ? { ...f, ...patch } : f));

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (!form || saving) return;
    const checks = checkCouponForm(form);
    if (checks.errors.length > 0) {
      for (const message of checks.messages) showToast(message, 'error');
      return;
    }
    if (checks.warnings.length > 0 && !(await confirmDialog(warningsQuestion(checks.warnings), 'Confirm Action')))
      return;
    setSaving(true);
    try {
      const fields = couponFieldsOf(form);
      if (editing) {
        await updateCoupon(editing.id, fields);
        showToast('Coupon updated', 'success');
      } else {
        await addCoupon(fields);
        showToast('Coupon created', 'success');
      }
      close();
      void load();
    } catch (err) {
      showToast(errorText(err), 'error');
    } finally {
      setSaving(false);
    }
  };

  const deactivate = async (coupon: Coupon) => {
    if (!(await confirmDialog('Deactivate this coupon? It will no longer be redeemable.', 'Confirm Action'))) return;
    try {
      await deactivateCoupon(coupon.id);
      showToast('Coupon deactivated', 'success');
      void load();
    } catch {
      showToast('Failed to deactivate', 'error');
    }
  };

  const percent = form?.type === 'PERCENT';
  const vHint = form ? valueHint(form) : null;
  const cHint = form ? capHint(form) : null;

  return (
    <section className="panel" aria-labelledby="coupon-mgmt-title">
      <h2 id="coupon-mgmt-title" className="panel-title" style={{ justifyContent: 'space-between' }}>
        <span>
          <Ticket size={18} aria-hidden="true" /> Coupon Management
        </span>
        <button type="button" className="btn btn-primary" onClick={openNew}>
          <Plus size={16} aria-hidden="true" /> New Coupon
        </button>
      </h2>

      {form && (
        <form onSubmit={(e) => void save(e)} noValidate aria-label={editing ? 'Edit Coupon' : 'New Coupon'}>
          <h3 className="panel-subtitle">{editing ? 'Edit Coupon' : 'New Coupon'}</h3>
          <div className="form-grid">
            <label className="form-field">
              <span>Coupon Code</span>
              <input
                value={form.code}
                placeholder="e.g. WELCOME10"
                disabled={editing !== null}
                style={{ fontFamily: 'monospace' }}
                onChange={(e) => change({ code: e.target.value.toUpperCase() })}
              />
            </label>
            <label className="form-field">
              <span>Type</span>
              <select
                value={form.type}
                onChange={(e) => change({ type: e.target.value === 'FLAT' ? 'FLAT' : 'PERCENT' })}
              >
                <option value="PERCENT">Percentage (%)</option>
                <option value="FLAT">Flat (₹)</option>
              </select>
            </label>
            <label className="form-field">
              <span>{percent ? 'Percentage (%)' : 'Flat Amount (₹)'}</span>
              <input
                type="number"
                min={0}
                step={0.01}
                value={form.value}
                onChange={(e) => change({ value: e.target.value })}
              />
              {vHint && <small className="error">{vHint}</small>}
            </label>
            <label className="form-field">
              <span>Min Bill Amount (₹)</span>
              <input type="number" value={form.minBill} onChange={(e) => change({ minBill: e.target.value })} />
            </label>
            {percent && (
              <label className="form-field">
                <span>Max Discount Cap (₹) — 0 = no cap</span>
                <input
                  type="number"
                  value={form.maxDiscount}
                  onChange={(e) => change({ maxDiscount: e.target.value })}
                />
                {cHint && <small className="muted">{cHint}</small>}
              </label>
            )}
            <label className="form-field">
              <span>Usage Limit</span>
              <input
                type="number"
                min={1}
                step={1}
                value={form.usageLimit}
                onChange={(e) => change({ usageLimit: e.target.value })}
              />
            </label>
            <label className="form-field">
              <span>Expires At</span>
              <input type="date" value={form.expiresOn} onChange={(e) => change({ expiresOn: e.target.value })} />
            </label>
            <label className="switch-row">
              <input type="checkbox" checked={form.active} onChange={(e) => change({ active: e.target.checked })} />
              <span className="switch-label">Active</span>
            </label>
          </div>
          <div className="user-row-actions">
            <button type="submit" className="btn btn-primary" disabled={saving}>
              {saving ? 'Saving…' : editing ? 'Update Coupon' : 'Create Coupon'}
            </button>
            <button type="button" className="btn btn-secondary" onClick={close}>
              Cancel
            </button>
          </div>
        </form>
      )}

      {coupons.length === 0 ? (
        <p className="panel-text muted">No coupons created yet</p>
      ) : (
        <ul className="user-list">
          {coupons.map((coupon) => {
            const status = couponStatus(coupon);
            const colour = TONE_COLOUR[STATUS_TONE[status]];
            return (
              <li
                key={coupon.id}
                className="user-row"
                data-code={coupon.code}
                style={{ opacity: status === 'Inactive' ? 0.5 : 1 }}
              >
                <div className="user-row-text">
                  <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
                    <span
                      aria-hidden="true"
                      style={{ width: 8, height: 8, borderRadius: '50%', background: colour, display: 'inline-block' }}
                    />
                    <span style={{ color: colour, fontSize: '0.8em', fontWeight: 600 }}>{status}</span>
                  </span>
                  <span className="user-row-name" style={{ fontFamily: 'monospace' }}>
                    {coupon.code}
                  </span>
                  <span className="muted">{describeCoupon(coupon, (n) => format(n))}</span>
                  <span className="muted">
                    {coupon.used_count}/{coupon.usage_limit} used
                  </span>
                </div>
                <div className="user-row-actions">
                  <button type="button" className="btn btn-secondary" onClick={() => openEdit(coupon)}>
                    Edit
                  </button>
                  {Boolean(coupon.is_active) && (
                    <button type="button" className="btn btn-danger" onClick={() => void deactivate(coupon)}>
                      Deactivate
                    </button>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
