// "Data Management": the sales history export and removing all business data and, for the owner,
// the demo store, backup and restore and the factory reset.
import { useState } from 'react';
import { Database, DatabaseBackup, Download, Loader2, RotateCcw, Sparkles, Trash2 } from 'lucide-react';
import { useSessionStore } from '../access/sessionStore';
import { getSalesExportPage } from '../sales/billService';
import { downloadTextFile } from '../platform/download';
import { convertAmountRounded, convertedDecimals, currencyNoteLines } from '../shared/currency';
import { errorText, showToast } from '../shared/toast';
import { BackupRestoreBox } from './BackupRestoreBox';
import { factoryReset, populateDemoStore, removeAllData } from './dataActions';
import { buildSalesCsv, salesExportFileName } from './salesExport';

type Busy = null | 'export' | 'populate' | 'remove' | 'reset';

/** A bar with a percentage, or a moving one (percent null) when the work cannot report its share. */
function ProgressBar({ label, percent }: { label: string; percent: number | null }) {
  return (
    <div
      className="data-progress"
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent ?? undefined}
    >
      {percent === null ? <div className="data-progress-moving" /> : <div style={{ width: `${percent}%` }} />}
    </div>
  );
}

export function DataManagementCard() {
  const isOwner = useSessionStore((s) => s.user?.role === 'SUPERADMIN');
  const [busy, setBusy] = useState<Busy>(null);
  const [exported, setExported] = useState<number | null>(null);

  const exportSales = async () => {
    setBusy('export');
    setExported(null);
    try {
      const csv = await buildSalesCsv({
        page: getSalesExportPage,
        convert: (rupees) => convertAmountRounded(rupees),
        decimals: convertedDecimals(),
        noteLines: currencyNoteLines(),
        onProgress: (done, total) => setExported(Math.floor((done / total) * 100)),
      });
      if (csv === null) {
        showToast('No data to export', 'info');
        return;
      }
      if (await downloadTextFile(csv, salesExportFileName(), 'csv'))
        showToast('Sales data exported as CSV/Excel', 'success');
    } catch (err) {
      showToast(`Export failed: ${errorText(err)}`, 'error');
    } finally {
      setBusy(null);
      setExported(null);
    }
  };

  const run = (kind: Busy, action: (onStart: () => void) => Promise<boolean>) => async () => {
    try {
      await action(() => setBusy(kind));
    } finally {
      setBusy(null);
    }
  };

  const reset = async () => {
    setBusy('reset');
    try {
      await factoryReset();
    } finally {
      setBusy(null);
    }
  };

  return (
    <section className="panel" aria-labelledby="data-management-title">
      <h2 id="data-management-title" className="panel-title">
        Data Management
      </h2>

      <button type="button" className="btn btn-secondary" disabled={busy !== null} onClick={() => void exportSales()}>
        <Download size={16} aria-hidden="true" />
        Export Sales History (Excel/CSV)
      </button>
      {busy === 'export' && <ProgressBar label="Export progress" percent={exported} />}

      {isOwner && (
        <div className="data-box">
          <h3 className="data-box-title">
            <Sparkles size={16} aria-hidden="true" /> Populator
          </h3>
          <p className="panel-caption">
            Generate a full interconnected demo store — products, suppliers, salesmen, customers, 90 days of bills,
            expenses and loyalty history. Clears existing business data first.
          </p>
          <button
            type="button"
            className="btn btn-primary"
            disabled={busy !== null}
            onClick={() => void run('populate', populateDemoStore)()}
          >
            {busy === 'populate' ? (
              <Loader2 size={16} className="spin" aria-hidden="true" />
            ) : (
              <Database size={16} aria-hidden="true" />
            )}
            {busy === 'populate' ? 'Populating...' : 'Populate Demo'}
          </button>
          {busy === 'populate' && <ProgressBar label="Populate progress" percent={null} />}
        </div>
      )}

      <div className="data-box danger">
        <h3 className="data-box-title">
          <Trash2 size={16} aria-hidden="true" /> Data Cleanup
        </h3>
        <p className="panel-caption">
          Permanently removes all business data: products, bills, customers, salesmen, expenses and loyalty history.
          Owner and admin accounts and the settings stay untouched.
        </p>
        <button
          type="button"
          className="btn btn-danger"
          disabled={busy !== null}
          onClick={() => void run('remove', removeAllData)()}
        >
          {busy === 'remove' ? 'Deleting...' : 'Remove All Data'}
        </button>
      </div>

      {isOwner && (
        <div className="data-box">
          <h3 className="data-box-title">
            <DatabaseBackup size={16} aria-hidden="true" /> Backup &amp; Restore
          </h3>
          <BackupRestoreBox />
        </div>
      )}

      {isOwner && (
        <div className="data-box danger">
          <h3 className="data-box-title">
            <RotateCcw size={16} aria-hidden="true" /> Factory Reset
          </h3>
          <p className="panel-caption">
            Deletes all data and returns the application to its factory state. Users and settings are preserved.
          </p>
          <button type="button" className="btn btn-danger" disabled={busy !== null} onClick={() => void reset()}>
            Reset to Factory
          </button>
        </div>
      )}
    </section>
  );
}
