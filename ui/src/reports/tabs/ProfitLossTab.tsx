// The period's profit and loss (revenue net of GST, the GST apart), its daily sales trend and
// where the expenses went.
import {
  Area,
  AreaChart,
  CartesianGrid,
  Cell,
  Pie,
  PieChart,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from 'recharts';
import { useCurrency } from '../../shared/currency';
import { PnlCards } from '../PnlCards';
import { pnlFigures, type ReportsData } from '../reportsData';

export const OUTLAY_COLOURS = ['var(--blue)', 'var(--accent)', 'var(--yellow)', 'var(--green)', 'var(--red)'] as const;

export function ProfitLossTab({ data }: { data: ReportsData }) {
  const { format } = useCurrency();
  const figures = pnlFigures(data.pnl, data.daily, data.periodCogs);
  const outlays = data.expensesByCategory;
  return (
    <div className="reports-tab" data-tab="pnl">
      <PnlCards figures={figures} />

      <div className="reports-grid">
        <section className="panel reports-chart" aria-label="Financial Performance Trend">
          <h3 className="panel-title">Financial Performance Trend</h3>
          <div className="reports-chart-area">
            <ResponsiveContainer width="100%" height="100%">
              <AreaChart data={data.daily} margin={{ top: 8, right: 12, left: 4, bottom: 0 }}>
                <defs>
                  <linearGradient id="reports-trend-fill" x1="0" y1="0" x2="0" y2="1">
                    <stop offset="5%" stopColor="var(--green)" stopOpacity={0.35} />
                    <stop offset="95%" stopColor="var(--green)" stopOpacity={0} />
                  </linearGradient>
                </defs>
                <CartesianGrid strokeDasharray="3 3" vertical={false} stroke="var(--border)" />
                <XAxis dataKey="date" stroke="var(--muted)" fontSize={12} />
                <YAxis tickFormatter={(v: number) => format(v)} stroke="var(--muted)" fontSize={12} width={80} />
                <Tooltip formatter={(v) => format(Number(v))} />
                <Area
                  type="monotone"
                  dataKey="sales"
                  name="Net Sales"
                  stroke="var(--green)"
                  strokeWidth={2}
                  fill="url(#reports-trend-fill)"
                  isAnimationActive={false}
                />
              </AreaChart>
            </ResponsiveContainer>
          </div>
        </section>

        <section className="panel reports-chart" aria-label="Operational Outlays">
          <h3 className="panel-title">Operational Outlays</h3>
          {outlays.length === 0 ? (
            <p className="table-empty">No expenses logged for this range</p>
          ) : (
            <>
              <div className="reports-ring">
                <ResponsiveContainer width="100%" height="100%">
                  <PieChart>
                    <Pie
                      data={outlays}
                      dataKey="total"
                      nameKey="category"
                      innerRadius={50}
                      outerRadius={70}
                      paddingAngle={3}
                      isAnimationActive={false}
                    >
                      {outlays.map((o, i) => (
                        <Cell key={o.category} fill={OUTLAY_COLOURS[i % OUTLAY_COLOURS.length]} />
                      ))}
                    </Pie>
                    <Tooltip formatter={(v) => format(Number(v))} />
                  </PieChart>
                </ResponsiveContainer>
              </div>
              <ul className="reports-legend">
                {outlays.map((o, i) => (
                  <li key={o.category} data-category={o.category}>
                    <span className="reports-dot" style={{ background: OUTLAY_COLOURS[i % OUTLAY_COLOURS.length] }} />
                    <span>{o.category}</span>
                    <strong>{format(o.total)}</strong>
                  </li>
                ))}
              </ul>
            </>
          )}
        </section>
      </div>
    </div>
  );
}
