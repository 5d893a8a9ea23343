// One month's GST position: GSTR-3B by rate, the HSN summary, and the month's GSTR-1 files.
import { useEffect, useState } from 'react';
import { FileDown, RefreshCw } from 'lucide-react';
import { useSettingsStore } from '../data/settingsStore';
import { downloadTextFile } from '../platform/download';
import { useCurrency } from '../shared/currency';
import { showToast } from '../shared/toast';
import { GstReturnCompiler, PortalJsonButton } from './GstReturnCompiler';
import {
  buildGstr1Csv,
  buildGstr1Json,
  getGstr3bSummary,
  getHsnSummary,
  monthNames,
  monthRange,
  type Gstr3bSummary,
  type HsnRow,
} from './gstService';
import './gst.css';

const MONTHS = monthNames('en-IN');
const NO_GSTIN = 'Set GSTIN in Settings first';

type Tab = '3b' | 'hsn';

const sum = (values: number[]) => values.reduce((total, v) => total + v, 0);

export function GstScreen() {
  const { format } = useCurrency();
  const money = (amount: number) => format(amount, { legacyDecimals: 2 });
  const gstin = useSettingsStore((s) => s.get('gstin')) ?? '';
  const now = new Date();
  const currentYear = now.getFullYear();
  const [month, setMonth] = useState(now.getMonth() + 1);
  const [year, setYear] = useState(currentYear);
  const [summary, setSummary] = useState<Gstr3bSummary | null>(null);
  const [hsn, setHsn] = useState<HsnRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [tab, setTab] = useState<Tab>('3b');
  const [refresh, setRefresh] = useState(0);

  useEffect(() => {
    let current = true;
    setLoading(true);
    const [from, to] = monthRange(month, year);
    Promise.all([getGstr3bSummary(month, year), getHsnSummary(from, to)])
      .then(([s, rows]) => {
        if (!current) return;
        setSummary(s);
        setHsn(rows);
      })
      .catch((err: unknown) => {
        console.error('[gst] The GST figures could not be read:', err);
        if (current) showToast('Failed to load GST data', 'error');
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [month, year, refresh]);

  const mm = String(month).padStart(2, '0');
  const period = `${MONTHS[month - 1]} ${year}`;
  const rates = summary?.tax_by_rate ?? [];
  const totals = {
    cgst: sum(rates.map((r) => r.cgst)),
    sgst: sum(rates.map((r) => r.sgst)),
    igst: sum(rates.map((r) => r.igst)),
  };

  const exportCsv = async () => {
    try {
      if (await downloadTextFile(await buildGstr1Csv(month, year), `GSTR1_${mm}_${year}.csv`, 'csv'))
        showToast('CSV exported', 'success');
    } catch (err) {
      console.error('[gst] The GSTR-1 sheet could not be made:', err);
      showToast('Export failed', 'error');
    }
  };

  const exportJson = async () => {
    if (!gstin) {
      showToast(NO_GSTIN, 'error');
      return;
    }
    try {
      const record = await buildGstr1Json(month, year, gstin, '29');
      if (await downloadTextFile(record, `GSTR1_${mm}_${year}.json`, 'json')) showToast('JSON exported', 'success');
    } catch (err) {
      console.error('[gst] The GSTR-1 record could not be made:', err);
      showToast('Export failed', 'error');
    }
  };

  const cards: Array<[string, number | undefined]> = [
    ['Outward Taxable Supplies', summary?.outward_taxable_supplies],
    ['Total CGST', totals.cgst],
    ['Total SGST', totals.sgst],
    ['Net Tax Payable', summary?.net_tax_payable],
  ];

  return (
    <div className="gst-screen" data-screen="gst">
      <header className="page-head gst-head">
        <div>
          <h2 className="page-title">GST Compliance Panel</h2>
          <p className="page-sub">GSTR-3B summary · HSN aggregation · Export-ready data</p>
        </div>
        <div className="gst-controls" role="group" aria-label="Month and exports">
          <select aria-label="Month" value={month} onChange={(e) => setMonth(Number(e.target.value))}>
            {MONTHS.map((name, i) => (
              <option key={name} value={i + 1}>
                {name}
              </option>
            ))}
          </select>
          <select aria-label="Year" value={year} onChange={(e) => setYear(Number(e.target.value))}>
            {[0, 1, 2, 3, 4].map((back) => (
              <option key={back} value={currentYear - back}>
                {currentYear - back}
              </option>
            ))}
          </select>
          <button
            type="button"
            className="btn btn-secondary"
            disabled={loading}
            onClick={() => setRefresh((n) => n + 1)}
          >
            <RefreshCw size={16} aria-hidden="true" className={loading ? 'spin' : undefined} /> Refresh
          </button>
          <button type="button" className="btn btn-secondary" onClick={() => void exportCsv()}>
            <FileDown size={16} aria-hidden="true" /> Export CSV
          </button>
          <button type="button" className="btn btn-primary" onClick={() => void exportJson()}>
            <FileDown size={16} aria-hidden="true" /> JSON
          </button>
          <PortalJsonButton month={month} year={year} gstin={gstin} whenNoGstin={NO_GSTIN} />
        </div>
      </header>

      <div className="gst-cards">
        {cards.map(([label, value]) => (
          <article key={label} className="panel gst-card" aria-label={label}>
            <span className="gst-card-label">{label}</span>
            <strong className="gst-card-value">{loading || value === undefined ? '—' : money(value)}</strong>
          </article>
        ))}
      </div>

      <section className="panel table-panel gst-tabs-panel">
        <div className="gst-tabs" role="tablist" aria-label="GST views">
          {(
            [
              ['3b', 'GSTR-3B Rate Bands'],
              ['hsn', 'HSN Summary'],
            ] as const
          ).map(([id, label]) => (
            <button
              key={id}
              type="button"
              role="tab"
              id={`gst-tab-${id}`}
              aria-selected={tab === id}
              aria-controls="gst-tab-panel"
              className={tab === id ? 'gst-tab active' : 'gst-tab'}
              onClick={() => setTab(id)}
            >
              {label}
            </button>
          ))}
        </div>
        <div id="gst-tab-panel" role="tabpanel" aria-labelledby={`gst-tab-${tab}`}>
          {loading ? (
            <p className="table-empty">Loading GST data…</p>
          ) : tab === '3b' ? (
            rates.length === 0 ? (
              <p className="table-empty">No transactions found for {period}</p>
            ) : (
              <table className="data-table">
                <thead>
                  <tr>
                    <th>GST Rate</th>
                    <th className="num">Taxable Value</th>
                    <th className="num">CGST</th>
                    <th className="num">SGST</th>
                    <th className="num">IGST</th>
                    <th className="num">Total Tax</th>
                  </tr>
                </thead>
                <tbody>
                  {rates.map((r) => (
                    <tr key={r.rate}>
                      <td>{r.rate}%</td>
                      <td className="num">{money(r.taxable)}</td>
                      <td className="num">{money(r.cgst)}</td>
                      <td className="num">{money(r.sgst)}</td>
                      <td className="num">{money(r.igst)}</td>
                      <td className="num">{money(r.cgst + r.sgst + r.igst)}</td>
                    </tr>
                  ))}
                </tbody>
                <tfoot>
                  <tr>
                    <td>Total</td>
                    <td className="num">{money(summary?.outward_taxable_supplies ?? 0)}</td>
                    <td className="num">{money(totals.cgst)}</td>
                    <td className="num">{money(totals.sgst)}</td>
                    <td className="num">{money(totals.igst)}</td>
                    <td className="num">{money(summary?.net_tax_payable ?? 0)}</td>
                  </tr>
                </tfoot>
              </table>
            )
          ) : hsn.length === 0 ? (
            <p className="table-empty">No HSN data for {period}</p>
          ) : (
            <table className="data-table">
              <thead>
                <tr>
                  <th>HSN Code</th>
                  <th>Description</th>
                  <th>UOM</th>
                  <th className="num">Qty</th>
                  <th className="num">Taxable Value</th>
                  <th className="num">CGST</th>
                  <th className="num">SGST</th>
                  <th className="num">Total Tax</th>
                  <th className="num">Total Value</th>
                </tr>
              </thead>
              <tbody>
                {hsn.map((r) => (
                  <tr key={`${r.hsn_code}|${r.description}|${r.uom}`}>
                    <td className="mono">{r.hsn_code}</td>
                    <td className="gst-description" title={r.description}>
                      {r.description}
                    </td>
                    <td>{r.uom}</td>
                    <td className="num">{r.quantity}</td>
                    <td className="num">{money(r.taxable_value)}</td>
                    <td className="num">{money(r.cgst)}</td>
                    <td className="num">{money(r.sgst)}</td>
                    <td className="num">{money(r.total_tax)}</td>
                    <td className="num">{money(r.total_value)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
      </section>

      <GstReturnCompiler />
    </div>
  );
}
