// One customer: contact, balance and tier progress, lifetime value, recent bills, their own
// coupons and points ledger, and a reminder when a birthday or anniversary is near.
import { useEffect, useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import { ArrowLeft, History, Ticket } from 'lucide-react';
import { getBillsByCustomerId, type Bill } from '../sales/billService';
import { useCurrency } from '../shared/currency';
import { Modal } from '../shared/Modal';
import { localDateTimeOf } from '../shared/stamp';
import { showToast } from '../shared/toast';
import { getCustomerActiveCoupons, type Coupon } from './couponService';
import { SegmentBadge, TierBadge, TierCard } from './CustomerBadges';
import { grouped, isTier, pointsValue, reminderText, shortDate } from './customerLook';
import type { Customer } from './customerService';
import {
  getCustomerById,
  getCustomerRewardTransactions,
  getLoyaltyConfig,
  type CustomerRewardTransaction,
} from './loyaltyService';
import './customers.css';

interface Profile {
  customer: Customer;
  bills: Bill[];
  coupons: Coupon[];
  rupeesPerPoint: number;
}

type Loaded = { state: 'loading' } | { state: 'missing' } | { state: 'failed' } | { state: 'ready'; profile: Profile };

/** "10% OFF" or "₹100 OFF"-style line of a coupon, with its minimum bill and expiry when set. */
function couponLine(c: Coupon, format: (n: number) => string): string {
  const percent = c.type === 'PERCENT' || c.type === 'PERCENTAGE';
  const parts = [percent ? `${c.value}% OFF` : `${format(c.value)} OFF`];
  if (Number(c.min_bill_amount) > 0) parts.push(`on bills over ${format(c.min_bill_amount)}`);
  if (c.expires_at) parts.push(`till ${shortDate(c.expires_at)}`);
  return parts.join(' ');
}

export function CustomerProfileScreen() {
  const { id } = useParams();
  const navigate = useNavigate();
  const { format } = useCurrency();
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  const [ledgerOpen, setLedgerOpen] = useState(false);

  useEffect(() => {
    let live = true;
    setLoaded({ state: 'loading' });
    void (async () => {
      try {
        const customer = await getCustomerById(Number(id));
        if (!customer) {
          if (live) setLoaded({ state: 'missing' });
          return;
        }
        const bills = await getBillsByCustomerId(customer.id);
        const coupons = await getCustomerActiveCoupons(customer.id);
        const config = await getLoyaltyConfig();
        if (live) {
          setLoaded({
            state: 'ready',
            profile: {
              customer,
              bills: bills.slice(0, 10),
              coupons,
              rupeesPerPoint: Number(config.rupees_per_point) || 0,
            },
          });
        }
      } catch (err) {
        console.error('[customers] Loading the profile failed:', err);
        showToast('Failed to load profile', 'error');
        if (live) setLoaded({ state: 'failed' });
      }
    })();
    return () => {
      live = false;
    };
  }, [id]);

  const back = (
    <button type="button" className="btn btn-secondary" onClick={() => void navigate('/customers')}>
      <ArrowLeft size={16} aria-hidden="true" /> Back to Customers
    </button>
  );
  if (loaded.state === 'loading')
    return <div className="customer-profile-screen profile-message">Loading profile...</div>;
  if (loaded.state !== 'ready') {
    return (
      <div className="customer-profile-screen" data-screen="customer-profile">
        {back}
        {loaded.state === 'missing' && <p className="profile-message">Customer not found.</p>}
      </div>
    );
  }

  const { customer: c, bills, coupons, rupeesPerPoint } = loaded.profile;
  const points = Number(c.loyalty_points) || 0;
  const credit = format(pointsValue(points, rupeesPerPoint));
  const reminder = reminderText(c.dob, c.anniversary, new Date());
  const address = c.address ? `${c.address}${c.city ? `, ${c.city}` : ''}` : c.city || 'Not provided';

  return (
    <div className="customer-profile-screen" data-screen="customer-profile">
      {back}
      {reminder && (
        <div className="profile-reminder" role="status">
          {reminder}
        </div>
      )}

      <section className="panel profile-header">
        <span className="customer-initial large" aria-hidden="true">
          {(c.name || '?').charAt(0).toUpperCase()}
        </span>
        <div>
          <h2 className="profile-name">{c.name}</h2>
          <div className="customer-status row">
            <TierBadge tier={isTier(c.loyalty_tier) ? c.loyalty_tier : 'Bronze'} />
            <SegmentBadge segment={c.segment} place="profile" />
          </div>
          <p className="profile-contact">
            <span>{c.phone}</span>
            {c.email ? <span>{c.email}</span> : null}
            {c.city ? <span>{c.city}</span> : null}
            <span>Joined {shortDate(c.created_at)}</span>
          </p>
        </div>
      </section>

      <div className="customer-figures three">
        <div className="panel customer-figure" data-figure="Lifetime Value">
          <span>Lifetime Value</span>
          <strong>{format(Number(c.total_spent) || 0)}</strong>
        </div>
        <div className="panel customer-figure" data-figure="Loyalty Points">
          <span>Loyalty Points</span>
          <strong>{grouped(points)}</strong>
        </div>
        <div className="panel customer-figure" data-figure="Points Credit">
          <span>Points Credit</span>
          <strong>{credit}</strong>
        </div>
      </div>

      <div className="profile-columns">
        <section className="panel profile-bills" aria-label="Transaction History">
          <h3 className="panel-title">
            Transaction History <small className="muted">Recent 10 bills</small>
          </h3>
          <table className="data-table">
            <thead>
              <tr>
                <th>Bill #</th>
                <th>Date</th>
                <th>Cashier</th>
                <th>Mode</th>
                <th className="num">Amount</th>
                <th>Status</th>
              </tr>
            </thead>
            <tbody>
              {bills.length === 0 ? (
                <tr>
                  <td colSpan={6} className="table-empty">
                    No transactions yet
                  </td>
                </tr>
              ) : (
                bills.map((b) => (
                  <tr key={b.id} data-bill={b.bill_number}>
                    <td className="mono">{b.bill_number}</td>
                    <td>{shortDate(b.created_at)}</td>
                    <td>{b.salesman_name || '—'}</td>
                    <td>{b.payment_mode}</td>
                    <td className="num">{format(Number(b.net_amount) || 0)}</td>
                    <td>
                      <span className={`bill-status ${b.status === 'VOID' ? 'void' : 'ok'}`}>{b.status}</span>
                    </td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
        </section>

        <aside className="profile-side">
          <section className="panel loyalty-balance" aria-label="Loyalty balance">
            <small>LOYALTY BALANCE</small>
            <p>
              <strong data-figure="balance">{grouped(points)}</strong> PTS
            </p>
            <span>≈ {credit} redeemable credit</span>
            <button type="button" className="btn btn-secondary btn-small" onClick={() => setLedgerOpen(true)}>
              <History size={14} aria-hidden="true" /> View History
            </button>
          </section>
          <TierCard tier={c.loyalty_tier} points={points} />
          <section className="panel profile-contact-card" aria-label="Contact Information">
            <h3 className="panel-title">Contact Information</h3>
            <dl>
              <dt>Phone</dt>
              <dd>{c.phone}</dd>
              <dt>Email</dt>
              <dd>{c.email || 'Not provided'}</dd>
              <dt>Address</dt>
              <dd>{address}</dd>
              <dt>Last Visit</dt>
              <dd>{c.last_visit ? shortDate(c.last_visit) : 'Never'}</dd>
            </dl>
          </section>
          <section className="panel profile-coupons" aria-label="Active Coupons">
            <h3 className="panel-title">
              <Ticket size={16} aria-hidden="true" /> Active Coupons
            </h3>
            {coupons.length === 0 ? (
              <p className="muted">No active coupons</p>
            ) : (
              <ul>
                {coupons.map((cp) => (
                  <li key={cp.id} data-coupon={cp.code}>
                    <strong className="mono">{cp.code}</strong>
                    <span>{couponLine(cp, (n) => format(n))}</span>
                  </li>
                ))}
              </ul>
            )}
          </section>
        </aside>
      </div>

      {ledgerOpen && (
        <PointsLedgerDialog customerId={c.id} points={points} credit={credit} onClose={() => setLedgerOpen(false)} />
      )}
    </div>
  );
}

function PointsLedgerDialog({
  customerId,
  points,
  credit,
  onClose,
}: {
  customerId: number;
  points: number;
  credit: string;
  onClose(): void;
}) {
  const [rows, setRows] = useState<CustomerRewardTransaction[] | null>(null);
  useEffect(() => {
    let live = true;
    getCustomerRewardTransactions(customerId).then(
      (found) => {
        if (live) setRows(found);
      },
      (err: unknown) => {
        console.error('[customers] Reading the points ledger failed:', err);
        showToast('Failed to load points history', 'error');
        if (live) setRows([]);
      },
    );
    return () => {
      live = false;
    };
  }, [customerId]);

  return (
    <Modal onClose={onClose} labelledBy="points-ledger-title" className="modal points-ledger">
      <h2 id="points-ledger-title">Points Ledger</h2>
      <div className="points-ledger-figures">
        <div>
          <small>CURRENT BALANCE</small>
          <strong>{grouped(points)}</strong>
        </div>
        <div>
          <small>CREDIT VALUE</small>
          <strong>{credit}</strong>
        </div>
      </div>
      <div className="points-ledger-box">
        <table className="data-table">
          <thead>
            <tr>
              <th>Date / Time</th>
              <th>Type</th>
              <th className="num">Points</th>
              <th>Note</th>
            </tr>
          </thead>
          <tbody>
            {rows === null ? (
              <tr>
                <td colSpan={4} className="table-empty">
                  Loading...
                </td>
              </tr>
            ) : rows.length === 0 ? (
              <tr>
                <td colSpan={4} className="table-empty">
                  No points movements yet
                </td>
              </tr>
            ) : (
              rows.map((r) => (
                <tr key={r.id} data-ledger-type={r.type}>
                  <td>{localDateTimeOf(r.created_at)}</td>
                  <td>{r.type}</td>
                  <td className={`num ${r.points < 0 ? 'negative' : ''}`}>
                    {r.points > 0 ? `+${grouped(r.points)}` : grouped(r.points)}
                  </td>
                  <td>{r.note ?? ''}</td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>
    </Modal>
  );
}
