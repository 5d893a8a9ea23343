// The profit and loss figures as cards: the net result, then revenue (net of GST), the GST
// collected, the cost of goods, gross profit and expenses. Used by the P&L screen and the
// reports screen's P&L tab.
import type { ProfitAndLoss } from '../sales/billService';
import { useCurrency } from '../shared/currency';

export const EMPTY_PNL: ProfitAndLoss = {
  revenue: 0,
  gst: 0,
  bills: 0,
  cogs: 0,
  expenses: 0,
  gross: 0,
  net: 0,
  margin: 0,
};

export const COGS_NOTE =
  "Valued at each product's current purchase price: a later change of cost changes this figure for past periods too.";

export function PnlCards({ figures }: { figures: ProfitAndLoss }) {
  const { format } = useCurrency();
  const profit = figures.net >= 0;
  const cards: Array<{ label: string; value: number; note: string; title?: string }> = [
    { label: 'Total Revenue', value: figures.revenue, note: 'Total sales generated, excluding GST' },
    { label: 'GST Collected', value: figures.gst, note: 'Tax collected on sales, owed to the government' },
    { label: 'Cost of Goods (COGS)', value: figures.cogs, note: 'Purchase value of sold items', title: COGS_NOTE },
    { label: 'Gross Profit', value: figures.gross, note: 'Revenue minus COGS' },
    { label: 'Operational Expenses', value: figures.expenses, note: 'Salaries, Rent, Marketing etc.' },
  ];
  return (
    <div className="pnl-figures">
      <article
        className={`panel pnl-main ${profit ? 'pnl-profit' : 'pnl-loss'}`}
        aria-label="Net result"
        data-net={figures.net}
      >
        <span className="pnl-main-label">NET {profit ? 'PROFIT' : 'LOSS'}</span>
        <strong className="pnl-main-value">{format(Math.abs(figures.net))}</strong>
        <span className="pnl-main-margin">Operating Margin: {figures.margin.toFixed(2)}%</span>
      </article>
      <div className="pnl-cards">
        {cards.map((c) => (
          <article key={c.label} className="panel pnl-card" aria-label={c.label} title={c.title}>
            <span className="pnl-card-label">{c.label}</span>
            <strong className="pnl-card-value">{format(c.value)}</strong>
            <span className="pnl-card-note">{c.note}</span>
          </article>
        ))}
      </div>
    </div>
  );
}
