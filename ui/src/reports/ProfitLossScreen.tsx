// Profit and loss for a chosen period of local days, read when the screen opens and again on
// "Generate Report"; changing a date alone does not reload.
import { useCallback, useEffect, useRef, useState } from 'react';
import { TrendingUp } from 'lucide-react';
import { getPnL, type ProfitAndLoss } from '../sales/billService';
import { firstOfLocalMonth, localIsoDate } from '../shared/stamp';
import { showToast } from '../shared/toast';
import { EMPTY_PNL, PnlCards } from './PnlCards';
import './reports.css';

export function ProfitLossScreen() {
  const [from, setFrom] = useState(() => firstOfLocalMonth());
  const [to, setTo] = useState(() => localIsoDate());
  const [figures, setFigures] = useState<ProfitAndLoss>(EMPTY_PNL);
  const [loading, setLoading] = useState(true);
  const live = useRef(true);

  const load = useCallback((start: string, end: string) => {
    setLoading(true);
    getPnL(start, end)
      .then((result) => live.current && setFigures(result))
      .catch((err: unknown) => {
        console.error('Failed to fetch P&L', err);
        if (live.current) showToast('Failed to load P&L data', 'error');
      })
      .finally(() => live.current && setLoading(false));
  }, []);

  useEffect(() => {
    live.current = true;
    load(firstOfLocalMonth(), localIsoDate());
    return () => {
      live.current = false;
    };
  }, [load]);

  return (
    <div className="report-screen" data-screen="pnl">
      <header className="page-head report-head">
        <div>
          <h2 className="page-title">
            <TrendingUp size={22} aria-hidden="true" /> Profit &amp; Loss Statement
          </h2>
          <p className="page-sub">Real-time financial performance overview</p>
        </div>
        <div className="report-period" role="group" aria-label="Period">
          <input type="date" aria-label="From date" value={from} onChange={(e) => setFrom(e.target.value)} />
          <span>to</span>
          <input type="date" aria-label="To date" value={to} onChange={(e) => setTo(e.target.value)} />
          <button type="button" className="btn btn-primary" disabled={loading} onClick={() => load(from, to)}>
            {loading ? 'Generating...' : 'Generate Report'}
          </button>
        </div>
      </header>
      {loading ? <p className="table-empty">Loading Financials...</p> : <PnlCards figures={figures} />}
    </div>
  );
}
