import { RefreshCw } from 'lucide-react';
import { supportedCurrencies } from '../shared/currency/supportedCurrencies';
import { useCurrency } from '../shared/currency/useCurrency';

const INTERVALS: ReadonlyArray<[number, string]> = [
  [60, 'Every Hour'],
  [360, 'Every 6 Hours'],
  [720, 'Every 12 Hours'],
  [1440, 'Daily'],
];

/** Every control acts at once through the currency store. */
export function CurrencyCard() {
  const c = useCurrency();
  return (
    <section className="panel" aria-labelledby="currency-title">
      <h2 id="currency-title" className="panel-title">
        🌍 Currency Management
      </h2>
      <label className="switch-row">
        <span>
          <span className="switch-label">Enable Dynamic Currency Conversion</span>
          <span className="panel-caption">Convert every price across the app using live exchange rates</span>
        </span>
        <input type="checkbox" role="switch" checked={c.enabled} onChange={(e) => c.setEnabled(e.target.checked)} />
      </label>
      <div className="form-grid">
        <label className="form-field">
          <span>Base Currency</span>
          <input value="INR (Default)" disabled readOnly />
        </label>
        <label className="form-field">
          <span>Display Currency</span>
          <select
            value={c.displayCurrency}
            disabled={!c.enabled}
            onChange={(e) => c.setDisplayCurrency(e.target.value)}
          >
            {supportedCurrencies.map((entry) => (
              <option key={entry.code} value={entry.code}>
                {entry.code} — {entry.name}
              </option>
            ))}
          </select>
        </label>
      </div>
      <div className="rate-box" aria-label="Live Exchange Rate">
        <div className="rate-head">
          <span>Live Exchange Rate</span>
          <span className="rate-status">{c.status === 'connected' ? '🟢 Connected' : '🔴 Offline'}</span>
        </div>
        <div className="rate-line">{c.rateLine}</div>
        {c.rateNote && (
          <div className="panel-caption rate-note" role="status">
            {c.rateNote}
          </div>
        )}
        <div className="panel-caption rate-updated">
          Updated {c.lastUpdatedLabel}
          {c.usingCache ? ' — Using Cached Exchange Rate' : ''}
        </div>
      </div>
      <div className="form-grid">
        <label className="form-field">
          <span>Auto Refresh</span>
          <select value={c.refreshIntervalMinutes} onChange={(e) => c.setRefreshInterval(Number(e.target.value))}>
            {INTERVALS.map(([minutes, label]) => (
              <option key={minutes} value={minutes}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <label className="form-field">
          <span>Decimal Places</span>
          <select value={c.decimalPlaces} onChange={(e) => c.setDecimalPlaces(Number(e.target.value))}>
            {[0, 2, 3, 4].map((d) => (
              <option key={d} value={d}>
                {d}
              </option>
            ))}
          </select>
        </label>
      </div>
      <button type="button" className="btn btn-secondary" disabled={c.refreshing} onClick={() => void c.refreshNow()}>
        <RefreshCw size={16} className={c.refreshing ? 'spin' : undefined} aria-hidden="true" />
        {c.refreshing ? 'Refreshing...' : 'Refresh Now'}
      </button>
    </section>
  );
}
