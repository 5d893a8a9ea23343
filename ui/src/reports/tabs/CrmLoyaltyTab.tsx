// Customers by segment and the loyalty redemptions of all time: who redeemed most and what the
// points were worth at the configured point value.
import { Cell, Pie, PieChart, ResponsiveContainer, Tooltip } from 'recharts';
import { useCurrency } from '../../shared/currency';
import { cashSaved, type ReportsData } from '../reportsData';

export function CrmLoyaltyTab({ data }: { data: ReportsData }) {
  const { format } = useCurrency();
  const redeemers = data.redeemers;
  const totalPoints = redeemers.reduce((t, r) => t + r.points, 0);
  return (
    <div className="reports-tab reports-grid" data-tab="crm">
      <section className="panel reports-chart" aria-label="RFM Customer Segments">
        <h3 className="panel-title">RFM Customer Segments</h3>
        <div className="reports-ring">
          <ResponsiveContainer width="100%" height="100%">
            <PieChart>
              <Pie
                data={data.segments}
                dataKey="value"
                nameKey="name"
                innerRadius={60}
                outerRadius={80}
                paddingAngle={3}
                isAnimationActive={false}
              >
                {data.segments.map((s) => (
                  <Cell key={s.name} fill={`var(--${s.color})`} />
                ))}
              </Pie>
              <Tooltip />
            </PieChart>
          </ResponsiveContainer>
        </div>
        <ul className="reports-legend">
          {data.segments.map((s) => (
            <li key={s.name} data-segment={s.name}>
              <span className="reports-dot" style={{ background: `var(--${s.color})` }} />
              <span>{s.name}</span>
              <strong>{s.value} accounts</strong>
            </li>
          ))}
        </ul>
      </section>

      <section className="panel" aria-label="Loyalty Campaign Ledger">
        <h3 className="panel-title">Loyalty Campaign Ledger</h3>
        <div className="reports-pair">
          <div aria-label="Total Redeemers">
            <span className="stat-card-label">Total Redeemers</span>
            <strong className="stat-card-value">{redeemers.length}</strong>
          </div>
          <div aria-label="Total Points Redeemed">
            <span className="stat-card-label">Total Points Redeemed</span>
            <strong className="stat-card-value">{totalPoints} pts</strong>
          </div>
        </div>
        <h4 className="panel-subtitle">Top Reward Redeemers</h4>
        {redeemers.length === 0 ? (
          <p className="table-empty">No redemptions in this period</p>
        ) : (
          <table className="data-table">
            <thead>
              <tr>
                <th>Customer</th>
                <th className="num">Points Redeemed</th>
                <th className="num">Cash Saved</th>
              </tr>
            </thead>
            <tbody>
              {redeemers.map((r) => (
                <tr key={r.name} data-customer={r.name}>
                  <td>{r.name}</td>
                  <td className="num">{r.points} pts</td>
                  <td className="num tone-green">{format(cashSaved(r.points, data.rupeesPerPoint))}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
    </div>
  );
}
