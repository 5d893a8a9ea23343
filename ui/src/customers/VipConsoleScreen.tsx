// "VIP Elite Console": the high-value customers ranked by spend. The figures are over every VIP,
// whatever the search shows. A busy shop has thousands of them, so only the rows in view are drawn.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useNavigate } from 'react-router';
import { ChevronRight, RefreshCw, Search } from 'lucide-react';
import { useCurrency } from '../shared/currency';
import { showToast } from '../shared/toast';
import { VirtualTable } from '../shared/VirtualTable';
import { CustomerCell, CustomerStatus } from './CustomerBadges';
import { grouped, shortDate } from './customerLook';
import { getVipCustomers, type Customer } from './customerService';
import './customers.css';

const ROW_HEIGHT = 60;
const RANK_MEDALS = ['🥇', '🥈', '🥉'];
export const rankMark = (i: number): string => RANK_MEDALS[i] ?? `#${i + 1}`;

export function vipFigures(rows: Customer[]) {
  let spend = 0;
  let points = 0;
  for (const r of rows) {
    spend += Number(r.total_spent) || 0;
    points += Number(r.loyalty_points) || 0;
  }
  return { count: rows.length, spend, avgPoints: Math.round(points / Math.max(1, rows.length)) };
}

/** Name containing the text ignoring case, or phone containing it. */
export function vipMatches(rows: Customer[], text: string): Customer[] {
  const needle = text.toLowerCase();
  if (!needle) return rows;
  return rows.filter((r) => (r.name ?? '').toLowerCase().includes(needle) || (r.phone ?? '').includes(text));
}

export function VipConsoleScreen() {
  const navigate = useNavigate();
  const { format } = useCurrency();
  const [rows, setRows] = useState<Customer[] | null>(null);
  const [text, setText] = useState('');
  const [spinning, setSpinning] = useState(false);

  const load = useCallback(async () => {
    try {
      setRows(await getVipCustomers());
    } catch (err) {
      console.error('[customers] Loading the VIP customers failed:', err);
      showToast('Failed to load VIP customers', 'error');
      setRows((r) => r ?? []);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const refresh = async () => {
    setSpinning(true);
    await load();
    setTimeout(() => setSpinning(false), 500);
  };

  const figures = useMemo(() => vipFigures(rows ?? []), [rows]);
  const shown = useMemo(() => vipMatches(rows ?? [], text), [rows, text]);
  const open = (c: Customer) => void navigate(`/customers/${c.id}`);

  return (
    <div className="vip-screen" data-screen="customers-vip">
      <header className="page-head customers-head">
        <div>
          <h2 className="page-title">VIP Elite Console</h2>
          <p className="page-sub">High-value accounts — Champion &amp; Platinum/Gold tier customers</p>
        </div>
        <div className="customers-actions">
          <div className="customers-search">
            <Search size={16} aria-hidden="true" />
            <input
              type="text"
              placeholder="Search VIP customers..."
              aria-label="Search VIP customers"
              value={text}
              onChange={(e) => setText(e.target.value)}
            />
          </div>
          <button type="button" className="btn btn-secondary" onClick={() => void refresh()}>
            <RefreshCw size={16} aria-hidden="true" className={spinning ? 'spin' : undefined} /> Refresh
          </button>
        </div>
      </header>

      <div className="customer-figures three">
        <div className="panel customer-figure" data-figure="VIP Accounts">
          <span>VIP Accounts</span>
          <strong>{figures.count}</strong>
        </div>
        <div className="panel customer-figure" data-figure="Total LTV">
          <span>Total LTV</span>
          <strong>{format(figures.spend)}</strong>
        </div>
        <div className="panel customer-figure" data-figure="Avg Points">
          <span>Avg Points</span>
          <strong>{grouped(figures.avgPoints)}</strong>
        </div>
      </div>

      <section className="vip-table-panel" aria-label="High-Value Account Matrix">
        <h3 className="panel-title">
          High-Value Account Matrix <small className="muted">{shown.length} accounts</small>
        </h3>
        <VirtualTable
          className="vip-table"
          rowHeight={ROW_HEIGHT}
          rows={rows === null ? null : shown}
          empty="No VIP customers found"
          loading="Loading..."
          head={[
            <th key="r">#</th>,
            <th key="c">Customer</th>,
            <th key="t">Tier &amp; Segment</th>,
            <th key="s" className="num">
              Lifetime Spend
            </th>,
            <th key="p" className="num">
              Points
            </th>,
            <th key="l">Last Purchase</th>,
            <th key="o" aria-label="Open profile" />,
          ]}
          render={(c, i) => (
            <tr key={c.id} data-customer={c.phone} style={{ height: ROW_HEIGHT }} onClick={() => open(c)}>
              <td>{rankMark(i)}</td>
              <td>
                <CustomerCell name={c.name} phone={c.phone} />
              </td>
              <td>
                <CustomerStatus tier={c.loyalty_tier} segment={c.segment} place="vip" />
              </td>
              <td className="num">{format(Number(c.total_spent) || 0)}</td>
              <td className="num">{grouped(Number(c.loyalty_points) || 0)}</td>
              <td>{c.last_visit ? shortDate(c.last_visit) : 'Never'}</td>
              <td>
                <button
                  type="button"
                  className="icon-button"
                  aria-label={`Open ${c.name}`}
                  onClick={(e) => {
                    e.stopPropagation();
                    open(c);
                  }}
                >
                  <ChevronRight size={16} />
                </button>
              </td>
            </tr>
          )}
        />
      </section>
    </div>
  );
}
