// The owner's audit trail: who did what and when, newest first, filtered by kind, by local dates
// and by text, read from the core a page at a time and drawn only where it is in view.
import { useCallback, useEffect, useRef, useState } from 'react';
import { FileDown, ScrollText } from 'lucide-react';
import { useSessionStore } from '../access/sessionStore';
import { downloadTextFile } from '../platform/download';
import { localDateTimeOf } from '../shared/stamp';
import { errorText, showToast } from '../shared/toast';
import { VirtualTable } from '../shared/VirtualTable';
import {
  AUDIT_ACTIONS,
  AUDIT_PAGE_ROWS,
  auditLogFileName,
  auditWho,
  buildAuditLogCsv,
  getAuditLog,
  readWholeAuditLog,
  type AuditLogFilter,
  type AuditRow,
} from './auditLogService';
import './reports.css';

const ROW_HEIGHT = 44;

interface Shown {
  rows: AuditRow[];
  total: number;
}

export function AuditLogTab() {
  const viewerId = useSessionStore((s) => s.user?.id);
  const [kind, setKind] = useState('');
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const [search, setSearch] = useState('');
  const [shown, setShown] = useState<Shown | null>(null);
  const [more, setMore] = useState(false);
  const [exporting, setExporting] = useState(false);
  // Only the answer to the latest filter is shown, whatever order the answers arrive in.
  const request = useRef(0);

  const filter = useCallback(
    (): AuditLogFilter => ({
      ...(kind ? { kind } : {}),
      ...(from ? { from } : {}),
      ...(to ? { to } : {}),
      ...(search.trim() ? { search } : {}),
    }),
    [kind, from, to, search],
  );

  useEffect(() => {
    if (viewerId === undefined) return;
    const mine = ++request.current;
    getAuditLog(viewerId, { ...filter(), limit: AUDIT_PAGE_ROWS })
      .then(({ rows, total }) => {
        if (mine === request.current) setShown({ rows, total: total ?? rows.length });
      })
      .catch((err: unknown) => {
        if (mine !== request.current) return;
        setShown({ rows: [], total: 0 });
        showToast(`Audit log could not be read: ${errorText(err)}`, 'error');
      });
  }, [viewerId, filter]);

  const loadMore = async () => {
    if (viewerId === undefined || !shown || shown.rows.length === 0) return;
    const mine = request.current;
    setMore(true);
    try {
      const beforeId = shown.rows[shown.rows.length - 1].id;
      const { rows } = await getAuditLog(viewerId, { ...filter(), beforeId, limit: AUDIT_PAGE_ROWS });
      if (mine === request.current) setShown((s) => (s ? { ...s, rows: [...s.rows, ...rows] } : s));
    } catch (err) {
      showToast(`Audit log could not be read: ${errorText(err)}`, 'error');
    } finally {
      setMore(false);
    }
  };

  const exportCsv = async () => {
    if (viewerId === undefined) return;
    setExporting(true);
    try {
      const rows = await readWholeAuditLog(viewerId, filter());
      if (rows.length === 0) {
        showToast('No audit entries to export', 'info');
        return;
      }
      if (await downloadTextFile(buildAuditLogCsv(rows), auditLogFileName(), 'csv'))
        showToast('Audit log exported as CSV', 'success');
    } catch (err) {
      showToast(`Export failed: ${errorText(err)}`, 'error');
    } finally {
      setExporting(false);
    }
  };

  return (
    <section className="panel audit-log-panel" aria-labelledby="audit-log-title">
      <h3 id="audit-log-title" className="panel-title">
        <ScrollText size={18} aria-hidden="true" /> Audit Log
      </h3>
      <p className="panel-text">Every recorded act, newest first. Entries are never changed or removed.</p>
      <div className="report-period audit-log-filters" role="group" aria-label="Audit log filters">
        <label>
          Kind{' '}
          <select value={kind} onChange={(e) => setKind(e.target.value)}>
            <option value="">All kinds</option>
            {AUDIT_ACTIONS.map((a) => (
              <option key={a} value={a}>
                {a}
              </option>
            ))}
          </select>
        </label>
        <label>
          From <input type="date" value={from} max={to || undefined} onChange={(e) => setFrom(e.target.value)} />
        </label>
        <label>
          To <input type="date" value={to} min={from || undefined} onChange={(e) => setTo(e.target.value)} />
        </label>
        <input
          type="search"
          value={search}
          placeholder="Search the audit log..."
          aria-label="Search the audit log"
          onChange={(e) => setSearch(e.target.value)}
        />
        <button type="button" className="btn btn-secondary" disabled={exporting} onClick={() => void exportCsv()}>
          <FileDown size={16} aria-hidden="true" /> {exporting ? 'Exporting...' : 'Export CSV'}
        </button>
      </div>
      {shown && (
        <p className="audit-log-count" aria-live="polite">
          Showing {shown.rows.length} of {shown.total} entries
        </p>
      )}
      <VirtualTable
        className="audit-log-list"
        rowHeight={ROW_HEIGHT}
        head={[
          <th key="when">Date / Time</th>,
          <th key="who">User</th>,
          <th key="action">Action</th>,
          <th key="details">Details</th>,
        ]}
        rows={shown ? shown.rows : null}
        empty="No audit entries match"
        render={(row) => (
          <tr key={row.id} data-audit={row.action} style={{ height: ROW_HEIGHT }}>
            <td>{localDateTimeOf(row.created_at)}</td>
            <td>{auditWho(row)}</td>
            <td>
              <code>{row.action}</code>
            </td>
            <td className="audit-log-details">{row.details}</td>
          </tr>
        )}
      />
      {shown && shown.rows.length < shown.total && (
        <button
          type="button"
          className="btn btn-secondary audit-log-more"
          disabled={more}
          onClick={() => void loadMore()}
        >
          {more ? 'Loading...' : `Show ${Math.min(AUDIT_PAGE_ROWS, shown.total - shown.rows.length)} more`}
        </button>
      )}
    </section>
  );
}
