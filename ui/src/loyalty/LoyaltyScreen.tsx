// The points programme over a period: what was issued and redeemed, who redeems, how many come
// back, the tiers as the engine applies them, and the settings that drive it.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { Activity, Award, Check, ChevronDown, Coins, Crown, Gift, Repeat, Settings2, Users } from 'lucide-react';
import { Area, CartesianGrid, ComposedChart, Line, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import {
  getActiveMemberCount,
  getAllRewardTransactions,
  getLoyaltyActivity,
  getLoyaltyConfig,
  getLoyaltyRetention,
  getLoyaltySummary,
  getLoyaltyTierCounts,
  getLoyaltyTopRedeemers,
  type LoyaltyActivityBucket,
  type LoyaltyConfig,
  type LoyaltyRetention,
  type LoyaltySummary,
  type LoyaltyTierCounts,
  type RewardTransaction,
  type TopRedeemer,
} from '../customers/loyaltyService';
import { useCurrency } from '../shared/currency';
import { Modal } from '../shared/Modal';
import { parseStoredStamp } from '../shared/stamp';
import { LoyaltyConfigDialog } from './LoyaltyConfigDialog';
import { LoyaltyLedgerDialog } from './LoyaltyLedgerDialog';
import { DIALOG_TITLES, type ConfigDialog } from './loyaltyConfigForm';
import { grouped } from '../customers/customerLook';
import { bucketLabel, PERIODS, periodRange, type LoyaltyPeriod } from './loyaltyPeriod';
import './loyalty.css';

interface LoyaltyData {
  summary: LoyaltySummary;
  redeemers: TopRedeemer[];
  ledger: RewardTransaction[];
  config: LoyaltyConfig | null;
  members: number;
  retention: LoyaltyRetention | null;
  activity: LoyaltyActivityBucket[];
  tiers: LoyaltyTierCounts | null;
}

const EMPTY: LoyaltyData = {
  summary: { totalPointsIssued: 0, totalPointsRedeemed: 0 },
  redeemers: [],
  ledger: [],
  config: null,
  members: 0,
  retention: null,
  activity: [],
  tiers: null,
};

const TIERS = [
  { name: 'Bronze', colour: '#cd7f32', key: null },
  { name: 'Silver', colour: '#94a3b8', key: 'silver_threshold' },
  { name: 'Gold', colour: '#f59e0b', key: 'gold_threshold' },
  { name: 'Platinum', colour: '#6366f1', key: 'platinum_threshold' },
] as const;

const RANK_COLOURS = ['#fbbf24', '#94a3b8', '#d97706'];

export const RETENTION_RULE =
  'Of the customers who bought in this period, the share who had also bought before it. ' +
  'Walk-in sales and voided bills are left out.';

/** The rupee value of redeemed points, with the fall-back rate when none is configured. */
function pointRate(config: LoyaltyConfig | null): number {
  const rate = Number(config?.rupees_per_point ?? 0);
  return rate > 0 ? rate : 0.25;
}

/** Points a paid rupee earns, the engine's fall-back of 1 when none is configured. */
function pointsPerRupee(config: LoyaltyConfig | null): number {
  const n = Number(config?.points_per_rupee ?? 1);
  return Number.isFinite(n) && n >= 0 ? n : 1;
}

/** Hours and minutes of a stored stamp in local time. */
function timeOfDay(stamp: string): string {
  const at = parseStoredStamp(stamp);
  if (Number.isNaN(at.getTime())) return '';
  return `${String(at.getHours()).padStart(2, '0')}:${String(at.getMinutes()).padStart(2, '0')}`;
}

async function loadAll(period: LoyaltyPeriod): Promise<LoyaltyData> {
  const { from, to } = periodRange(period);
  const results = await Promise.allSettled([
    getLoyaltySummary(from, to),
    getLoyaltyTopRedeemers(),
    getAllRewardTransactions(from, to),
    getLoyaltyConfig(),
    getActiveMemberCount(),
    getLoyaltyRetention(from, to),
    getLoyaltyActivity(from, to, PERIODS[period].unit),
    getLoyaltyTierCounts(),
  ]);
  for (const r of results) if (r.status === 'rejected') console.error('Error loading loyalty data:', r.reason);
  const value = <T,>(r: PromiseSettledResult<T>, fallback: T): T => (r.status === 'fulfilled' ? r.value : fallback);
  const [summary, redeemers, ledger, config, members, retention, activity, tiers] = results;
  return {
    summary: value(summary, EMPTY.summary),
    redeemers: value(redeemers, EMPTY.redeemers),
    ledger: value(ledger, EMPTY.ledger),
    config: value(config, EMPTY.config),
    members: value(members, EMPTY.members),
    retention: value(retention, EMPTY.retention),
    activity: value(activity, EMPTY.activity),
    tiers: value(tiers, EMPTY.tiers),
  };
}

export function LoyaltyScreen() {
  const { format } = useCurrency();
  const navigate = useNavigate();
  const [period, setPeriod] = useState<LoyaltyPeriod>('today');
  const [data, setData] = useState<LoyaltyData>(EMPTY);
  const [loading, setLoading] = useState(true);
  const [menu, setMenu] = useState<'period' | 'rules' | null>(null);
  const [dialog, setDialog] = useState<ConfigDialog | null>(null);
  const [ledgerOpen, setLedgerOpen] = useState(false);
  const periodBox = useRef<HTMLDivElement | null>(null);
  const rulesBox = useRef<HTMLDivElement | null>(null);
  const latest = useRef(0);

  const load = useCallback(async (p: LoyaltyPeriod) => {
    const ticket = ++latest.current;
    setLoading(true);
    const next = await loadAll(p);
    // A slower answer for a period no longer chosen must not overwrite the current one.
    if (ticket !== latest.current) return;
    setData(next);
    setLoading(false);
  }, []);

  useEffect(() => {
    void load(period);
  }, [load, period]);

  const info = PERIODS[period];
  const { from, to } = periodRange(period);
  const rate = pointRate(data.config);
  const issued = Number(data.summary.totalPointsIssued) || 0;
  const redeemed = Number(data.summary.totalPointsRedeemed) || 0;

  if (loading && issued === 0) {
    return (
      <div className="loyalty-screen loyalty-syncing" role="status" data-screen="loyalty">
        Syncing Intelligence...
      </div>
    );
  }

  const toCustomers = () => void navigate('/customers');
  const retention = data.retention;
  const retentionText = retention && retention.rate !== null ? `${Math.round(retention.rate)}%` : '—';
  const retentionTip =
    retention && retention.buyers > 0
      ? `${RETENTION_RULE} ${grouped(retention.returning)} of ${grouped(retention.buyers)} customers came back.`
      : `${RETENTION_RULE} No customer bought in this period.`;

  const redemptions = data.activity.reduce((n, b) => n + (Number(b.redemptions) || 0), 0);
  const tiers = data.tiers;
  const members = tiers ? tiers.Bronze + tiers.Silver + tiers.Gold + tiers.Platinum : 0;
  const upgraded = tiers ? tiers.Silver + tiers.Gold + tiers.Platinum : 0;
  const earningRule = `Rs.100 = ${trimNumber(100 * pointsPerRupee(data.config))} pts`;

  return (
    <div className="loyalty-screen" data-screen="loyalty">
      <header className="loyalty-head">
        <div>
          <p className="loyalty-pill">
            Retention v2.4 <span className="loyalty-dot" aria-hidden="true" /> Automated Rewards &amp; Tiers
          </p>
          <h2 className="page-title loyalty-title">
            Loyalty <span className="loyalty-accent">Intelligence</span>
          </h2>
          <p className="page-sub">
            Manage the lifecycle of your elite customers with automated tier transitions and predictive point accrual
            logic.
          </p>
        </div>
        <div className="loyalty-head-actions">
          <div className="loyalty-menu-box" ref={periodBox}>
            <button
              type="button"
              className="btn btn-secondary"
              aria-expanded={menu === 'period'}
              onClick={() => setMenu(menu === 'period' ? null : 'period')}
            >
              {info.button} <ChevronDown size={14} aria-hidden="true" />
            </button>
            {menu === 'period' && (
              <Modal
                onClose={() => setMenu(null)}
                backdrop="none"
                boundary={periodBox}
                label="Filter by Period"
                className="loyalty-menu"
              >
                <div className="loyalty-menu-head">Filter by Period</div>
                {(Object.keys(PERIODS) as LoyaltyPeriod[]).map((p) => (
                  <button
                    key={p}
                    type="button"
                    role="menuitemradio"
                    aria-checked={p === period}
                    className="loyalty-menu-item"
                    onClick={() => {
                      setPeriod(p);
                      setMenu(null);
                    }}
                  >
                    {PERIODS[p].menu}
                    {p === period && <Check size={14} aria-hidden="true" />}
                  </button>
                ))}
              </Modal>
            )}
          </div>
          <div className="loyalty-menu-box" ref={rulesBox}>
            <button
              type="button"
              className="btn btn-primary"
              aria-expanded={menu === 'rules'}
              onClick={() => setMenu(menu === 'rules' ? null : 'rules')}
            >
              <Settings2 size={16} aria-hidden="true" /> Global Rules
            </button>
            {menu === 'rules' && (
              <Modal
                onClose={() => setMenu(null)}
                backdrop="none"
                boundary={rulesBox}
                label="Dynamic Configurations"
                className="loyalty-menu"
              >
                <div className="loyalty-menu-head">Dynamic Configurations</div>
                {(
                  [
                    ['pointValue', 'Point Value (₹)'],
                    ['thresholds', 'Tier Thresholds'],
                  ] as const
                ).map(([d, label]) => (
                  <button
                    key={d}
                    type="button"
                    role="menuitem"
                    className="loyalty-menu-item"
                    onClick={() => {
                      setDialog(d);
                      setMenu(null);
                    }}
                  >
                    {label}
                  </button>
                ))}
              </Modal>
            )}
          </div>
        </div>
      </header>

      <div className="loyalty-figures">
        <Figure
          icon={<Coins size={18} />}
          title={info.accrual}
          value={grouped(issued)}
          sub={info.accrualSub}
          pill={null}
          colour="var(--accent)"
        />
        <Figure
          icon={<Gift size={18} />}
          title="Customer Savings"
          value={format(Math.round(redeemed * rate), { legacyDecimals: 0 })}
          sub="Points redeemed value"
          pill={redeemed > 0 ? `${grouped(redeemed)} pts` : null}
          colour="#10b981"
        />
        <Figure
          icon={<Repeat size={18} />}
          title="Retention Index"
          value={retentionText}
          sub="Repeated purchase rate"
          pill={retention?.rate ? 'Target 85%' : null}
          colour="#f59e0b"
          tip={retentionTip}
        />
        <Figure
          icon={<Users size={18} />}
          title="Active Members"
          value={grouped(data.members)}
          sub="Loyalty program members"
          pill={data.members > 0 ? 'All tiers' : null}
          colour="#6366f1"
        />
      </div>

      <div className="loyalty-columns">
        <section className="panel" aria-labelledby="tier-portfolio">
          <h3 className="panel-title" id="tier-portfolio">
            <Crown size={16} aria-hidden="true" /> Tier Portfolio
          </h3>
          <p className="loyalty-muted loyalty-rule-note">
            {`Every tier earns alike: ${earningRule} on the amount paid, and 1 pt redeems ` +
              `${format(rate, { legacyDecimals: 2 })}. A tier follows the customer's lifetime spend.`}
          </p>
          <div className="loyalty-tiers">
            {TIERS.map((t) => {
              const threshold = t.key ? Number(data.config?.[t.key] ?? 0) : 0;
              return (
                <article key={t.name} className="loyalty-tier" data-tier={t.name} style={{ borderLeftColor: t.colour }}>
                  <div className="loyalty-tier-head">
                    <strong style={{ color: t.colour }}>{t.name}</strong>
                    <span className="loyalty-tier-rule">{earningRule}</span>
                  </div>
                  <div className="loyalty-tier-line">
                    {t.key ? `${format(threshold, { legacyDecimals: 0 })} lifetime spend` : 'No eligibility'}
                  </div>
                  <div className="loyalty-muted">
                    {tiers ? `${grouped(tiers[t.name])} ${tiers[t.name] === 1 ? 'customer' : 'customers'}` : ''}
                  </div>
                </article>
              );
            })}
          </div>
        </section>

        <section className="panel" aria-labelledby="activity-intelligence">
          <h3 className="panel-title" id="activity-intelligence">
            <Activity size={16} aria-hidden="true" /> Activity Intelligence
            <span className="loyalty-feed-label">{info.feed}</span>
          </h3>
          {issued === 0 && redeemed === 0 ? (
            <p className="loyalty-empty">
              {period === 'today' ? 'No activity recorded yet today' : 'No activity recorded in this period'}
            </p>
          ) : (
            <ActivityChart buckets={data.activity} />
          )}
          {data.ledger.length === 0 ? (
            <div className="loyalty-empty">
              <p>{period === 'today' ? 'No redemptions yet today' : 'No ledger entries in this period'}</p>
              <button type="button" className="loyalty-link" onClick={toCustomers}>
                View all customers
              </button>
            </div>
          ) : (
            <ul className="loyalty-feed" aria-label="Latest ledger entries">
              {data.ledger.slice(0, 4).map((r) => (
                <li key={r.id} data-ledger-row={r.id}>
                  <span className="loyalty-feed-dot" aria-hidden="true" />
                  <strong className={r.points > 0 ? 'loyalty-plus' : 'loyalty-minus'}>
                    {r.points > 0 ? `+${r.points}` : r.points}
                  </strong>
                  <span className="loyalty-feed-name">{r.customer_name}</span>
                  <span className="loyalty-muted">{timeOfDay(r.created_at)}</span>
                  <span className="loyalty-feed-note">{r.note ?? ''}</span>
                </li>
              ))}
            </ul>
          )}
          {data.ledger.length > 4 && (
            <button type="button" className="btn btn-secondary loyalty-wide" onClick={() => setLedgerOpen(true)}>
              View Historical Ledger
            </button>
          )}
        </section>

        <section className="panel" aria-labelledby="top-redeemers">
          <h3 className="panel-title" id="top-redeemers">
            <Award size={16} aria-hidden="true" /> Top Redeemers
          </h3>
          {data.redeemers.length === 0 ? (
            <div className="loyalty-empty">
              <p>No redemptions yet</p>
              <button type="button" className="loyalty-link" onClick={toCustomers}>
                View all customers
              </button>
            </div>
          ) : (
            <ol className="loyalty-redeemers">
              {data.redeemers.slice(0, 5).map((r, i) => (
                <li key={`${i}-${r.name}`}>
                  <span
                    className="loyalty-rank"
                    style={RANK_COLOURS[i] ? { background: RANK_COLOURS[i], color: '#111' } : undefined}
                  >
                    {i + 1}
                  </span>
                  <span className="loyalty-redeemer">
                    <strong>{r.name}</strong>
                    <span className="loyalty-muted">
                      Lifetime Savings: {format(Math.round(Number(r.redeemed_points) * rate), { legacyDecimals: 0 })}
                    </span>
                  </span>
                  <span className="loyalty-redeemer-points">{grouped(Number(r.redeemed_points))} pts</span>
                </li>
              ))}
            </ol>
          )}
          <h4 className="panel-subtitle loyalty-insight-title">Performance Insight</h4>
          <dl className="loyalty-insight">
            <div title="Points redeemed in this period divided by the number of redemptions">
              <dt>Ave. Point Redemption</dt>
              <dd>{redemptions > 0 ? `${grouped(redeemed / redemptions)} pts` : '—'}</dd>
            </div>
            <div title="Customers in Silver, Gold or Platinum, as a share of all customers">
              <dt>Conversion from Bronze</dt>
              <dd>{members > 0 ? `${Math.round((upgraded / members) * 100)}%` : '—'}</dd>
            </div>
            <div title="The value of the points redeemed in this period, at this pace for a year">
              <dt>Est. Annual Savings</dt>
              <dd>{format(Math.round(((redeemed * rate) / info.days) * 365), { legacyDecimals: 0 })}</dd>
            </div>
          </dl>
          <div className="loyalty-health">
            <strong>System Health</strong>
            <p>All reward transactions are recorded and stored in the local SQLite database.</p>
          </div>
        </section>
      </div>

      {dialog && (
        <LoyaltyConfigDialog
          key={DIALOG_TITLES[dialog]}
          dialog={dialog}
          config={data.config}
          onClose={() => setDialog(null)}
          onSaved={() => {
            setDialog(null);
            void load(period);
          }}
        />
      )}
      {ledgerOpen && (
        <LoyaltyLedgerDialog rows={data.ledger} from={from} to={to} onClose={() => setLedgerOpen(false)} />
      )}
    </div>
  );
}

/** 1.25 as "1.25", 100 as "100": no trailing zeros, at most two decimals. */
function trimNumber(n: number): string {
  return String(Math.round(n * 100) / 100);
}

function Figure(props: {
  icon: ReactNode;
  title: string;
  value: string;
  sub: string;
  pill: string | null;
  colour: string;
  tip?: string;
}) {
  return (
    <article className="panel loyalty-figure" aria-label={props.title} title={props.tip} data-figure={props.title}>
      <div className="loyalty-figure-top">
        <span className="loyalty-figure-icon" style={{ color: props.colour }} aria-hidden="true">
          {props.icon}
        </span>
        <span className="loyalty-figure-pill">{props.pill ?? '—'}</span>
      </div>
      <span className="loyalty-figure-title">{props.title}</span>
      <strong className="loyalty-figure-value" style={{ color: props.colour }}>
        {props.value}
      </strong>
      <span className="loyalty-muted">{props.sub}</span>
      {props.tip && <span className="loyalty-figure-tip">{props.tip}</span>}
    </article>
  );
}

function ActivityChart({ buckets }: { buckets: LoyaltyActivityBucket[] }) {
  const points = buckets.map((b) => ({ label: bucketLabel(b.bucket), issued: b.issued, redeemed: b.redeemed }));
  return (
    <div className="loyalty-chart" data-buckets={points.length}>
      <ResponsiveContainer width="100%" height={200}>
        <ComposedChart data={points} margin={{ top: 8, right: 8, left: 0, bottom: 0 }}>
          <defs>
            <linearGradient id="loyalty-issued-fill" x1="0" y1="0" x2="0" y2="1">
              <stop offset="0%" stopColor="var(--accent)" stopOpacity={0.4} />
              <stop offset="100%" stopColor="var(--accent)" stopOpacity={0} />
            </linearGradient>
          </defs>
          <CartesianGrid strokeDasharray="3 3" stroke="var(--border)" vertical={false} />
          <XAxis dataKey="label" tick={{ fontSize: 11 }} interval="preserveStartEnd" minTickGap={12} />
          <YAxis
            tick={{ fontSize: 11 }}
            tickFormatter={(v: number) => `${grouped(v)} pt`}
            width={72}
            allowDecimals={false}
          />
          <Tooltip />
          <Area
            type="monotone"
            dataKey="issued"
            name="Issued"
            stroke="var(--accent)"
            fill="url(#loyalty-issued-fill)"
            isAnimationActive={false}
          />
          <Line
            type="monotone"
            dataKey="redeemed"
            name="Redeemed"
            stroke="#10b981"
            dot={false}
            isAnimationActive={false}
          />
        </ComposedChart>
      </ResponsiveContainer>
    </div>
  );
}
