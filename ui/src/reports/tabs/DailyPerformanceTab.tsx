// The to date's figures: revenue, cost of goods, commissions and GST, sales by hour, the products
// that moved most and the salesmen's leaderboard.
import { Bar, BarChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { compactAmount } from '../../dashboard/dashboardData';
import { useCurrency } from '../../shared/currency';
import { dayFigures, hourBars, type ReportsData } from '../reportsData';
import { ReportCard } from './ReportCard';

const TOP_MOVERS = 8;

export function DailyPerformanceTab({ data, day }: { data: ReportsData; day: string }) {
  const currency = useCurrency();
  const { format } = currency;
  const figures = dayFigures(data.team, data.stats);
  const hours = hourBars(data.hourly);
  const movers = data.topProducts.slice(0, TOP_MOVERS);
  return (
    <div className="reports-tab" data-tab="daily">
      <section className="stat-cards" aria-label="Day figures">
        <ReportCard label={`Daily Revenue (${day})`} amount={figures.revenue}>
          {figures.bills} completed bills
        </ReportCard>
        <ReportCard label="Daily Cost of Goods Sold" amount={data.dayCogs} tone="red">
          Dynamic buy cost calculation
        </ReportCard>
        <ReportCard label="Daily Commissions" amount={figures.commission} tone="yellow">
          Team performance costs
        </ReportCard>
        <ReportCard label="Daily GST Collected" amount={figures.gst}>
          Tax liability for this day
        </ReportCard>
      </section>

      <div className="reports-grid">
        <section className="panel reports-chart" aria-label="Sales Volume by Hour">
          <h3 className="panel-title">Sales Volume by Hour</h3>
          <div className="reports-chart-area">
            <ResponsiveContainer width="100%" height="100%">
              <BarChart data={hours} margin={{ top: 8, right: 12, left: 4, bottom: 0 }}>
                <CartesianGrid strokeDasharray="3 3" vertical={false} stroke="var(--border)" />
                <XAxis dataKey="hour" stroke="var(--muted)" fontSize={12} />
                <YAxis
                  tickFormatter={(v: number) => compactAmount(v, currency)}
                  stroke="var(--muted)"
                  fontSize={12}
                  width={56}
                />
                <Tooltip formatter={(v, name) => (name === 'sales' ? format(Number(v)) : String(v))} />
                <Bar dataKey="sales" fill="var(--accent)" radius={[4, 4, 0, 0]} isAnimationActive={false} />
                <Bar dataKey="bills" hide />
              </BarChart>
            </ResponsiveContainer>
          </div>
        </section>

        <section className="panel reports-chart" aria-label="Top Moving Products">
          <h3 className="panel-title">Top Moving Products</h3>
          <div className="reports-chart-area">
            <ResponsiveContainer width="100%" height="100%">
              <BarChart data={movers} layout="vertical" margin={{ top: 8, right: 12, left: 4, bottom: 0 }}>
                <CartesianGrid strokeDasharray="3 3" horizontal={false} stroke="var(--border)" />
                <XAxis type="number" stroke="var(--muted)" fontSize={12} />
                <YAxis type="category" dataKey="product_name" width={100} stroke="var(--muted)" fontSize={12} />
                <Tooltip />
                <Bar dataKey="total_qty" fill="var(--green)" isAnimationActive={false} />
              </BarChart>
            </ResponsiveContainer>
          </div>
        </section>
      </div>

      <section className="panel table-panel" aria-label="Sales Performance Leaderboard">
        <h3 className="panel-title reports-table-title">Sales Performance Leaderboard ({day})</h3>
        {data.team.length === 0 ? (
          <p className="table-empty">No salesman transactions logged on this day</p>
        ) : (
          <table className="data-table">
            <thead>
              <tr>
                <th>Rank</th>
                <th>Salesman</th>
                <th className="num">Bills</th>
                <th className="num">Total Volume</th>
                <th className="num">Commission</th>
              </tr>
            </thead>
            <tbody>
              {data.team.map((s, i) => (
                <tr key={`${s.salesman_id ?? ''}|${s.salesman_name}`} data-salesman={s.salesman_name}>
                  <td className={i === 0 ? 'tone-yellow' : undefined}>{i === 0 ? '🏆 #1' : `#${i + 1}`}</td>
                  <td>{s.salesman_name}</td>
                  <td className="num">{s.bill_count}</td>
                  <td className="num tone-green">{format(s.total_sales)}</td>
                  <td className="num tone-yellow">{format(s.commission_earned)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
    </div>
  );
}
