// Stock that has not sold for 30, 60 or 90 local days, valued at MRP. A large catalogue can hold
// thousands of idle products, so the list draws only the rows in view.
import { useEffect, useState } from 'react';
import { PackageX } from 'lucide-react';
import { useCurrency } from '../shared/currency';
import { showToast } from '../shared/toast';
import { VirtualTable } from '../shared/VirtualTable';
import { DEAD_STOCK_THRESHOLDS, deadStockCapital, getDeadStock, type DeadStockRow } from './reportService';
import './reports.css';

const ROW_HEIGHT = 44;

export function DeadStockScreen() {
  const { format } = useCurrency();
  const [threshold, setThreshold] = useState<number>(30);
  const [rows, setRows] = useState<DeadStockRow[]>([]);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    let live = true;
    setLoading(true);
    getDeadStock(threshold)
      .then((found) => live && setRows(found))
      .catch((err: unknown) => {
        console.error('Failed to fetch dead stock', err);
        if (live) showToast('Failed to load dead stock data', 'error');
      })
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [threshold]);

  return (
    <div className="report-screen" data-screen="dead-stock">
      <header className="page-head report-head">
        <div>
          <h2 className="page-title dead-stock-title">
            <PackageX size={22} aria-hidden="true" /> Dead Stock Analysis
          </h2>
          <p className="page-sub">Identify slow-moving inventory taking up shelf space</p>
        </div>
        <div className="report-period" role="group" aria-label="Idle for">
          <span>Idle For:</span>
          {DEAD_STOCK_THRESHOLDS.map((days) => (
            <button
              key={days}
              type="button"
              aria-pressed={threshold === days}
              className={threshold === days ? 'btn btn-danger' : 'btn btn-secondary'}
              onClick={() => setThreshold(days)}
            >
              {days}+ Days
            </button>
          ))}
        </div>
      </header>

      <article className="panel dead-stock-summary" aria-label="Dead stock summary">
        <div>
          <span className="pnl-card-label">Capital Blocked in Dead Stock</span>
          <strong className="pnl-card-value" data-figure="capital">
            {format(deadStockCapital(rows))}
          </strong>
        </div>
        <div>
          <span className="pnl-card-label">Total Stagnant Items</span>
          <strong className="pnl-card-value" data-figure="count">
            {rows.length}
          </strong>
        </div>
      </article>

      {loading ? (
        <div className="panel table-empty" role="status">
          <span className="spinner" aria-hidden="true" /> Loading…
        </div>
      ) : rows.length === 0 ? (
        <div className="panel table-empty dead-stock-empty">
          <strong>Great job!</strong>
          <p>No dead stock found for the selected filter.</p>
        </div>
      ) : (
        <VirtualTable
          className="dead-stock-list"
          rowHeight={ROW_HEIGHT}
          head={[
            <th key="name">Product Name</th>,
            <th key="stock" className="num">
              In Stock
            </th>,
            <th key="mrp" className="num">
              MRP
            </th>,
            <th key="value" className="num">
              Total Value
            </th>,
            <th key="last">Last Sold Date</th>,
            <th key="idle" className="num">
              Days Idle
            </th>,
          ]}
          rows={rows}
          empty="No dead stock found for the selected filter."
          render={(r) => (
            <tr key={r.id} data-product={r.name} style={{ height: ROW_HEIGHT }}>
              <td>{r.name}</td>
              <td className="num">{r.stock_quantity} units</td>
              <td className="num">{format(r.mrp)}</td>
              <td className="num">{format(r.mrp * r.stock_quantity)}</td>
              <td>{r.last_sold_date ? r.last_sold_date.split(' ')[0] : 'Never Sold'}</td>
              <td className="num">{r.days_idle} Days</td>
            </tr>
          )}
        />
      )}
    </div>
  );
}
