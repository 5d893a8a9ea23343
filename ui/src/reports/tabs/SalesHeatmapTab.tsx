// One cell per day of the period, seven to a row from the first day, shaded by the day's sales.
import { useCurrency } from '../../shared/currency';
import { compactAmount } from '../../dashboard/dashboardData';
import { dayAndMonth, HEAT_COLOURS, heatColour, heatmapCells, heatmapRows, type ReportsData } from '../reportsData';

export function SalesHeatmapTab({ data, from, to }: { data: ReportsData; from: string; to: string }) {
  const currency = useCurrency();
  const cells = heatmapCells(from, to, data.daily);
  return (
    <section className="panel reports-tab" data-tab="heatmap" aria-label="Sales Heatmap Calendar">
      <h3 className="panel-title">Sales Heatmap Calendar</h3>
      <p className="panel-text">Showing last {cells.length} days contribution</p>
      <div className="heatmap" role="grid">
        {heatmapRows(cells).map((row) => (
          <div key={row[0].date} className="heatmap-row" role="row">
            {row.map((c) => (
              <div
                key={c.date}
                role="gridcell"
                className="heatmap-cell"
                data-date={c.date}
                data-sales={c.sales}
                title={`${c.date}: ${currency.format(c.sales)} (${c.count} bills)`}
                style={{ background: heatColour(c.sales), color: c.sales > 4000 ? '#fff' : undefined }}
              >
                <span className="heatmap-day">{dayAndMonth(c.date)}</span>
                {c.sales > 0 && <strong>{compactAmount(c.sales, currency, 1)}</strong>}
              </div>
            ))}
          </div>
        ))}
      </div>
      <div className="heatmap-legend" aria-label="Legend">
        <span>Less Sales</span>
        {HEAT_COLOURS.map((colour) => (
          <span key={colour} className="heatmap-swatch" style={{ background: colour }} />
        ))}
        <span>More Sales</span>
      </div>
    </section>
  );
}
