// The owner's dashboard: today's figures at a glance, the last week's sales, products to reorder,
// the best salesmen and the best-selling products. It writes nothing.
import type { ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { Area, AreaChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import {
  AlertTriangle,
  Award,
  IndianRupee,
  Package,
  Plus,
  Receipt,
  RefreshCw,
  TrendingDown,
  TrendingUp,
  Wallet,
} from 'lucide-react';
import { useCurrency } from '../shared/currency';
import { compactAmount, LOW_STOCK_SHOWN, monthAndDay, netProfit } from './dashboardData';
import { useCountUp, useDashboard } from './useDashboard';
import './dashboard.css';

const TOP_ROWS = 5;

type Tone = 'green' | 'red' | 'yellow' | 'blue';

function StatCard(props: {
  label: string;
  target: number;
  tone: Tone;
  icon: ReactNode;
  sign?: string;
  edge?: Tone;
  children: ReactNode;
}) {
  const { format } = useCurrency();
  const shown = useCountUp(props.target);
  return (
    <article
      className={`panel stat-card${props.edge ? ` edge-${props.edge}` : ''}`}
      aria-label={props.label}
      data-target={props.target}
    >
      <header className="stat-card-head">
        <span className="stat-card-label">{props.label}</span>
        <span className={`stat-card-icon tone-${props.tone}`}>{props.icon}</span>
      </header>
      <strong className={`stat-card-value tone-${props.tone}`}>
        {props.sign ?? ''}
        {format(shown)}
      </strong>
      <span className="stat-card-line">{props.children}</span>
    </article>
  );
}

export function DashboardScreen() {
  const navigate = useNavigate();
  const currency = useCurrency();
  const { format } = currency;
  const { data, refreshedAt, refreshing, refresh } = useDashboard();
  const { stats, expenses } = data;
  const net = netProfit(stats.total_sales, expenses.total);
  const netTone: Tone = net.negative ? 'red' : 'green';
  const lowStock = data.lowStock.slice(0, LOW_STOCK_SHOWN);

  return (
    <div
      className="dashboard-screen"
      data-screen="dashboard"
      data-refreshed={refreshedAt ? refreshedAt.getTime() : undefined}
    >
      <header className="page-head dashboard-head">
        <div>
          <h2 className="page-title">Executive Dashboard</h2>
          <p className="page-sub">Live metrics as of {refreshedAt ? refreshedAt.toLocaleTimeString('en-IN') : '—'}</p>
        </div>
        <div className="dashboard-actions">
          <button type="button" className="btn btn-secondary" onClick={refresh} aria-busy={refreshing}>
            <RefreshCw size={16} aria-hidden="true" className={refreshing ? 'spin' : undefined} /> Refresh
          </button>
          <button type="button" className="btn btn-primary" onClick={() => void navigate('/billing')}>
            <Plus size={16} aria-hidden="true" /> CREATE NEW BILL
          </button>
        </div>
      </header>

      <section className="stat-cards" aria-label="Today">
        <StatCard
          label="Total Revenue (Today)"
          target={stats.total_sales}
          tone="green"
          icon={<IndianRupee size={18} />}
        >
          {stats.total_bills} invoices generated
        </StatCard>
        <StatCard label="Expenses (Today)" target={expenses.total} tone="red" icon={<Wallet size={18} />}>
          {expenses.count} transactions logged
        </StatCard>
        <StatCard
          label="Net Profit (Today)"
          target={net.amount}
          sign={net.negative ? '-' : ''}
          tone={netTone}
          edge={netTone}
          icon={net.negative ? <TrendingDown size={18} /> : <TrendingUp size={18} />}
        >
          <span className={`trend tone-${netTone}`} aria-label={net.negative ? 'falling' : 'rising'}>
            {net.negative ? <TrendingDown size={14} /> : <TrendingUp size={14} />}
          </span>{' '}
          {net.margin}% margin
        </StatCard>
        <StatCard label="Gross Discounts" target={stats.total_discount} tone="yellow" icon={<Receipt size={18} />}>
          Tax collected: {format(stats.total_gst)}
        </StatCard>
        <StatCard label="Average Ticket Size" target={stats.avg_bill} tone="blue" icon={<Package size={18} />}>
          {stats.total_items} items sold today
        </StatCard>
      </section>

      <div className="dashboard-grid">
        <section className="panel dashboard-chart" aria-label="Revenue Velocity (Last 7 Days)">
          <h3 className="panel-title">
            <TrendingUp size={18} aria-hidden="true" /> Revenue Velocity (Last 7 Days)
          </h3>
          <div className="dashboard-chart-area">
            <ResponsiveContainer width="100%" height="100%">
              <AreaChart data={data.week} margin={{ top: 8, right: 12, left: 4, bottom: 0 }}>
                <defs>
                  <linearGradient id="dashboard-sales-fill" x1="0" y1="0" x2="0" y2="1">
                    <stop offset="5%" stopColor="var(--accent)" stopOpacity={0.35} />
                    <stop offset="95%" stopColor="var(--accent)" stopOpacity={0} />
                  </linearGradient>
                </defs>
                <CartesianGrid strokeDasharray="3 3" vertical={false} stroke="var(--border)" />
                <XAxis dataKey="date" tickFormatter={monthAndDay} stroke="var(--muted)" fontSize={12} />
                <YAxis
                  tickFormatter={(v: number) => compactAmount(v, currency)}
                  stroke="var(--muted)"
                  fontSize={12}
                  width={56}
                />
                <Tooltip formatter={(v) => format(Number(v))} />
                <Area
                  type="monotone"
                  dataKey="sales"
                  name="Sales"
                  stroke="var(--accent)"
                  strokeWidth={2}
                  fill="url(#dashboard-sales-fill)"
                  isAnimationActive={false}
                />
              </AreaChart>
            </ResponsiveContainer>
          </div>
        </section>

        <section className="panel dashboard-low-stock" aria-label="Stock Replenishment Required">
          <h3 className="panel-title">
            <AlertTriangle size={18} aria-hidden="true" /> Stock Replenishment Required
          </h3>
          {lowStock.length === 0 ? (
            <p className="dashboard-empty tone-green">All Stock Normal</p>
          ) : (
            <table className="dashboard-table">
              <thead>
                <tr>
                  <th>Product</th>
                  <th className="num">Qty</th>
                </tr>
              </thead>
              <tbody>
                {lowStock.map((p) => (
                  <tr key={p.id} data-product={p.name}>
                    <td>{p.name}</td>
                    <td className="num">
                      <span className={p.stock_quantity <= 0 ? 'tone-red' : 'tone-yellow'}>{p.stock_quantity}</span>{' '}
                      <small className="uom">{p.uom}</small>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          <button
            type="button"
            className="btn btn-secondary dashboard-foot"
            onClick={() => void navigate('/inventory')}
          >
            Go to Inventory
          </button>
        </section>

        <section className="panel" aria-label="Top Performing Sales Team">
          <h3 className="panel-title">
            <Award size={18} aria-hidden="true" /> Top Performing Sales Team
          </h3>
          {data.team.length === 0 ? (
            <p className="dashboard-empty">No sales recorded today</p>
          ) : (
            <table className="dashboard-table">
              <thead>
                <tr>
                  <th>Representative</th>
                  <th className="num">Revenue</th>
                  <th className="num">Commission</th>
                </tr>
              </thead>
              <tbody>
                {data.team.slice(0, TOP_ROWS).map((s) => (
                  <tr key={`${s.salesman_id ?? ''}|${s.salesman_name}`} data-salesman={s.salesman_name}>
                    <td>{s.salesman_name}</td>
                    <td className="num tone-green">{format(s.total_sales)}</td>
                    <td className="num tone-yellow">{format(s.commission_earned)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>

        <section className="panel" aria-label="Bestselling Products">
          <h3 className="panel-title">
            <Package size={18} aria-hidden="true" /> Bestselling Products
          </h3>
          {data.topProducts.length === 0 ? (
            <p className="dashboard-empty">No items sold today</p>
          ) : (
            <table className="dashboard-table">
              <thead>
                <tr>
                  <th>Product Description</th>
                  <th className="num">Quantity Sold</th>
                  <th className="num">Revenue</th>
                </tr>
              </thead>
              <tbody>
                {data.topProducts.slice(0, TOP_ROWS).map((p) => (
                  <tr key={p.product_name} data-product={p.product_name}>
                    <td>{p.product_name}</td>
                    <td className="num">{p.total_qty} units</td>
                    <td className="num tone-green">{format(p.total_revenue)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      </div>
    </div>
  );
}
