// The GST Return Compiler: a month's GSTR-3B slabs and HSN-wise supplies, and the files an
// accountant or the GST portal takes, for a GSTIN typed here.
import { useState } from 'react';
import { FileDown, RefreshCw } from 'lucide-react';
import { useCurrency } from '../shared/currency';
import { errorText, showToast } from '../shared/toast';
import { downloadTextFile } from '../platform/download';
import {
  buildGstr1Csv,
  buildGstr1Json,
  buildGstr1PortalJson,
  buildHsnCsv,
  getGstr3bSummary,
  getHsnSummary,
  monthNames,
  monthRange,
  portalFileName,
  type Gstr3bSummary,
  type HsnRow,
} from './gstService';
import './gst.css';

const FILING_YEARS = [2024, 2025, 2026, 2027, 2028];
const SAMPLE_GSTIN = '29AAAAA1111A1Z1';

/**
 * "Download GSTR-1 (Portal JSON)": the file the portal's offline tool accepts, or the core's
 * reason for refusing it (a malformed GSTIN, products without HSN codes, unknown states).
 */
export function PortalJsonButton({
  month,
  year,
  gstin,
  whenNoGstin,
}: {
  month: number;
  year: number;
  gstin: string;
  /** Shown instead of asking the core when no GSTIN is given. */
  whenNoGstin?: string;
}) {
  const download = async () => {
    if (whenNoGstin && gstin.trim() === '') {
      showToast(whenNoGstin, 'error');
      return;
    }
    try {
      const file = await buildGstr1PortalJson(month, year, gstin);
      if (await downloadTextFile(file, portalFileName(month, year, gstin), 'json'))
        showToast('GSTR-1 portal file downloaded', 'success');
    } catch (err) {
      showToast(errorText(err), 'error');
    }
  };
  return (
    <button type="button" className="btn btn-secondary" onClick={() => void download()}>
      <FileDown size={16} aria-hidden="true" /> Download GSTR-1 (Portal JSON)
    </button>
  );
}

interface Compiled {
  summary: Gstr3bSummary;
  hsn: HsnRow[];
}

export function GstReturnCompiler() {
  const { format } = useCurrency();
  const now = new Date();
  const [month, setMonth] = useState(now.getMonth() + 1);
  const [year, setYear] = useState(now.getFullYear());
  const [gstin, setGstin] = useState(SAMPLE_GSTIN);
  const [compiling, setCompiling] = useState(false);
  const [result, setResult] = useState<Compiled | null>(null);
  const names = monthNames();

  const compile = async () => {
    setCompiling(true);
    try {
      const [from, to] = monthRange(month, year);
      const [summary, hsn] = await Promise.all([getGstr3bSummary(month, year), getHsnSummary(from, to)]);
      setResult({ summary, hsn });
      showToast('GST Returns compiled successfully ✅', 'success');
    } catch (err) {
      showToast(`Failed to compile: ${errorText(err)}`, 'error');
    } finally {
      setCompiling(false);
    }
  };

  const exportFile = async (
    make: () => Promise<string | object>,
    name: string,
    kind: 'csv' | 'json',
    done: string,
    failed: string,
  ) => {
    try {
      if (await downloadTextFile(await make(), name, kind)) showToast(done, 'success');
    } catch (err) {
      showToast(`${failed}: ${errorText(err)}`, 'error');
    }
  };

  return (
    <section className="gst-compiler" aria-labelledby="gst-compiler-title">
      <div className="panel">
        <h3 id="gst-compiler-title" className="panel-title">
          GST Return Compiler
        </h3>
        <p className="panel-text">
          Generate government-compliant GST filing worksheets and aggregate tax distributions.
        </p>
        <div className="gst-controls">
          <label className="form-field">
            <span>Filing Month</span>
            <select value={month} onChange={(e) => setMonth(Number(e.target.value))}>
              {names.map((name, i) => (
                <option key={name} value={i + 1}>
                  {name}
                </option>
              ))}
            </select>
          </label>
          <label className="form-field">
            <span>Filing Year</span>
            <select value={year} onChange={(e) => setYear(Number(e.target.value))}>
              {FILING_YEARS.map((y) => (
                <option key={y} value={y}>
                  {y}
                </option>
              ))}
            </select>
          </label>
          <label className="form-field">
            <span>Store GSTIN</span>
            <input
              value={gstin}
              placeholder={SAMPLE_GSTIN}
              spellCheck={false}
              onChange={(e) => setGstin(e.target.value.toUpperCase())}
            />
          </label>
          <button type="button" className="btn btn-primary" disabled={compiling} onClick={() => void compile()}>
            <RefreshCw size={16} aria-hidden="true" className={compiling ? 'spin' : undefined} />
            {compiling ? 'Compiling...' : 'Compile Returns'}
          </button>
        </div>
        {result && (
          <div className="gst-actions">
            <button
              type="button"
              className="btn btn-secondary"
              onClick={() =>
                void exportFile(
                  () => buildGstr1Json(month, year, gstin, '29'),
                  `GSTR1_Report_${month}_${year}.json`,
                  'json',
                  'GSTR-1 JSON downloaded',
                  'Export failed',
                )
              }
            >
              Download GSTR-1 (JSON)
            </button>
            <button
              type="button"
              className="btn btn-secondary"
              onClick={() =>
                void exportFile(
                  () => buildGstr1Csv(month, year),
                  `GSTR1_Report_${month}_${year}.csv`,
                  'csv',
                  'GSTR-1 CSV downloaded',
                  'Export failed',
                )
              }
            >
              Export GSTR-1 (CSV)
            </button>
            <button
              type="button"
              className="btn btn-secondary"
              onClick={() =>
                void exportFile(
                  () => buildHsnCsv(...monthRange(month, year)),
                  `GSTR1_HSN_Report_${month}_${year}.csv`,
                  'csv',
                  'GSTR-1 HSN CSV downloaded',
                  'HSN Export failed',
                )
              }
            >
              Export HSN Summary (CSV)
            </button>
            <PortalJsonButton month={month} year={year} gstin={gstin} />
          </div>
        )}
      </div>

      {result && (
        <div className="gst-compiled">
          <section className="panel table-panel" aria-labelledby="gst-slabs-title">
            <div className="gst-card-head">
              <h4 id="gst-slabs-title" className="panel-subtitle">
                GSTR-3B Tax Slabs Summary
              </h4>
              <span className="page-sub">Filing Period: {result.summary.period}</span>
            </div>
            <dl className="gst-compiled-figures">
              <div>
                <dt>Outward Taxable Supplies</dt>
                <dd>{format(result.summary.outward_taxable_supplies)}</dd>
              </div>
              <div>
                <dt>Net CGST + SGST Payable</dt>
                <dd>{format(result.summary.net_tax_payable)}</dd>
              </div>
            </dl>
            <table className="data-table">
              <thead>
                <tr>
                  <th>Tax Rate</th>
                  <th className="num">Taxable Value</th>
                  <th className="num">CGST</th>
                  <th className="num">SGST</th>
                  <th className="num">IGST</th>
                </tr>
              </thead>
              <tbody>
                {result.summary.tax_by_rate.length === 0 ? (
                  <tr>
                    <td colSpan={5} className="table-empty">
                      No transactions recorded for this period.
                    </td>
                  </tr>
                ) : (
                  result.summary.tax_by_rate.map((r) => (
                    <tr key={r.rate}>
                      <td>{r.rate}% Slab</td>
                      <td className="num">{format(r.taxable)}</td>
                      <td className="num">{format(r.cgst)}</td>
                      <td className="num">{format(r.sgst)}</td>
                      <td className="num">{format(r.igst)}</td>
                    </tr>
                  ))
                )}
              </tbody>
            </table>
          </section>
          <section className="panel table-panel" aria-labelledby="gst-hsn-title">
            <div className="gst-card-head">
              <h4 id="gst-hsn-title" className="panel-subtitle">
                HSN-wise Outward Supplies
              </h4>
            </div>
            <table className="data-table">
              <thead>
                <tr>
                  <th>HSN Code</th>
                  <th>Product</th>
                  <th className="num">Qty</th>
                  <th className="num">Taxable Value</th>
                  <th className="num">Total Tax</th>
                </tr>
              </thead>
              <tbody>
                {result.hsn.length === 0 ? (
                  <tr>
                    <td colSpan={5} className="table-empty">
                      No items matched for HSN aggregation.
                    </td>
                  </tr>
                ) : (
                  result.hsn.map((r) => (
                    <tr key={`${r.hsn_code}|${r.description}|${r.uom}`}>
                      <td className={r.hsn_code === 'MISSING_HSN' ? 'mono gst-missing-hsn' : 'mono'}>{r.hsn_code}</td>
                      <td>{r.description}</td>
                      <td className="num">
                        {r.quantity} {r.uom}
                      </td>
                      <td className="num">{format(r.taxable_value)}</td>
                      <td className="num">{format(r.total_tax)}</td>
                    </tr>
                  ))
                )}
              </tbody>
            </table>
          </section>
        </div>
      )}
    </section>
  );
}
