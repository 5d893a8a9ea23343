// The till audit for a chosen period: counts per severity, the flagged bills and their CSV. Made
// to sit in the reports screen's "Security Audit" tab.
import { useState } from 'react';
import { FileDown, ShieldAlert } from 'lucide-react';
import { downloadTextFile } from '../platform/download';
import { localDateTimeOf, localIsoDate } from '../shared/stamp';
import { showToast } from '../shared/toast';
import { VirtualTable } from '../shared/VirtualTable';
import { buildAuditCsv, runAnomalyAudit, type AuditFlag, type AuditResult, type AuditSeverity } from './reportService';
import './reports.css';

const ROW_HEIGHT = 44;
const BADGE: Record<AuditSeverity, string> = {
  HIGH: 'badge badge-red',
  MEDIUM: 'badge badge-yellow',
  LOW: 'badge badge-blue',
};

export function auditFileName(start: string, end: string) {
  return `Storvane_Audit_Log_${start}_to_${end}.csv`;
}

/** The four count cards of an audit result. */
export function AuditSummaryCards({ summary }: { summary: AuditResult['summary'] }) {
  const cards: Array<[string, number, string, string]> = [
    ['Total Flagged Invoices', summary.total, 'Anomalies requiring check', 'audit-card-total'],
    ['HIGH Severity', summary.high, 'Voids & Critical Discounts', 'audit-card-high'],
    ['MEDIUM Severity', summary.medium, 'After-hours & Rounded sales', 'audit-card-medium'],
    ['LOW Severity', summary.low, 'No salesmen attribution', 'audit-card-low'],
  ];
  return (
    <div className="audit-cards">
      {cards.map(([label, count, note, accent]) => (
        <article key={label} className={`panel pnl-card ${accent}`} aria-label={label}>
          <span className="pnl-card-label">{label}</span>
          <strong className="pnl-card-value">{count}</strong>
          <span className="pnl-card-note">{note}</span>
        </article>
      ))}
    </div>
  );
}

/** The flagged bills, drawing only the rows in view; a clean range says so. */
export function AuditTable({ flags }: { flags: AuditFlag[] }) {
  if (flags.length === 0)
    return (
      <div className="panel table-empty dead-stock-empty">
        <div aria-hidden="true">🛡️</div>
        <strong>Working Tree Clean of Anomalies</strong>
        <p>All bills in the analyzed range match normal operation boundaries.</p>
      </div>
    );
  return (
    <section aria-label="Audit log">
      <h3 className="panel-title">Flagged Anomalous Transactions Audit Log ({flags.length})</h3>
      <VirtualTable
        className="dead-stock-list"
        rowHeight={ROW_HEIGHT}
        head={[
          <th key="severity">Severity</th>,
          <th key="bill">Invoice No</th>,
          <th key="type">Flag Category</th>,
          <th key="detail">Analysis Details</th>,
          <th key="when">Date / Time</th>,
        ]}
        rows={flags}
        empty=""
        render={(f) => (
          <tr key={`${f.bill_id}-${f.flag_type}`} data-flag={f.flag_type} style={{ height: ROW_HEIGHT }}>
            <td>
              <span className={BADGE[f.severity]}>{f.severity}</span>
            </td>
            <td>{f.bill_number}</td>
            <td>
              <code>{f.flag_type}</code>
            </td>
            <td>{f.detail}</td>
            <td>{localDateTimeOf(f.created_at)}</td>
          </tr>
        )}
      />
    </section>
  );
}

export function AuditPanel() {
  const today = localIsoDate();
  const [start, setStart] = useState(today);
  const [end, setEnd] = useState(today);
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<AuditResult | null>(null);

  const run = async () => {
    setRunning(true);
    try {
      const found = await runAnomalyAudit(start, end);
      setResult(found);
      showToast(`Security audit finished: ${found.summary.total} anomalies flagged 🚨`, 'info');
    } catch (err) {
      showToast(`Audit failed: ${err instanceof Error ? err.message : String(err)}`, 'error');
    } finally {
      setRunning(false);
    }
  };

  const exportCsv = async () => {
    if (!result) return;
    try {
      if (await downloadTextFile(await buildAuditCsv(result), auditFileName(start, end), 'csv'))
        showToast('Audit CSV report downloaded', 'success');
    } catch (err) {
      console.error('[audit] The audit CSV could not be made:', err);
      showToast('Export failed', 'error');
    }
  };

  return (
    <section className="panel audit-panel" aria-label="Security audit">
      <h3 className="panel-title">
        <ShieldAlert size={18} aria-hidden="true" /> Security &amp; Forensic Transaction Auditor
      </h3>
      <p className="panel-text">
        Execute localized rules-based anomaly detection logs to identify employee cash drawers leakage, unusual voids,
        and abnormal discount structures.
      </p>
      <div className="report-period" role="group" aria-label="Audit period">
        <label>
          Start Date <input type="date" value={start} max={today} onChange={(e) => setStart(e.target.value)} />
        </label>
        <label>
          End Date <input type="date" value={end} max={today} onChange={(e) => setEnd(e.target.value)} />
        </label>
        <button type="button" className="btn btn-primary" disabled={running} onClick={() => void run()}>
          {running ? 'Analyzing Log...' : 'Run Forensic Audit'}
        </button>
        {result && result.summary.total > 0 && (
          <button type="button" className="btn btn-secondary" onClick={() => void exportCsv()}>
            <FileDown size={16} aria-hidden="true" /> Export Audit Report (CSV)
          </button>
        )}
      </div>
      {result && (
        <>
          <AuditSummaryCards summary={result.summary} />
          <AuditTable flags={result.flaggedBills} />
        </>
      )}
    </section>
  );
}
