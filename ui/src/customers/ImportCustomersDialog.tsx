// "Bulk Import Customers": a CSV file checked, previewed and saved in batches with a progress bar.
import { useRef, useState, type DragEvent } from 'react';
import { CheckCircle2, Download, FileText, Upload, X, XCircle } from 'lucide-react';
import { downloadTextFile } from '../platform/download';
import { Modal } from '../shared/Modal';
import { showToast } from '../shared/toast';
import {
  fileSizeText,
  importInBatches,
  importRowsOf,
  importToast,
  parseCustomerCsv,
  SAMPLE_CSV,
  SEGMENT_NOTE,
  type ImportOutcome,
} from './customerImport';
import { importCustomers, runRfmTagging } from './customerService';

type Phase = 'idle' | 'parsing' | 'ready' | 'importing' | 'done';

interface Preview {
  columns: string[];
  records: string[][];
}

export function ImportCustomersDialog({ onImported, onClose }: { onImported(): void; onClose(): void }) {
  const [phase, setPhase] = useState<Phase>('idle');
  const [file, setFile] = useState<File | null>(null);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [progress, setProgress] = useState({ done: 0, total: 0 });
  const [outcome, setOutcome] = useState<ImportOutcome | null>(null);
  const [dragging, setDragging] = useState(false);
  const chooser = useRef<HTMLInputElement | null>(null);

  const reset = () => {
    setPhase('idle');
    setFile(null);
    setPreview(null);
    setOutcome(null);
    if (chooser.current) chooser.current.value = '';
  };

  const take = async (chosen: File | undefined) => {
    if (!chosen) return;
    if (!chosen.name.toLowerCase().endsWith('.csv')) {
      showToast('Only .csv files are accepted', 'error');
      return;
    }
    setFile(chosen);
    setPhase('parsing');
    try {
      const parsed = parseCustomerCsv(await chosen.text());
      if (!parsed.ok) throw new Error(parsed.problem);
      setPreview({ columns: parsed.columns, records: parsed.records.slice(0, 5) });
      setPhase('ready');
    } catch (err) {
      console.error('[customers] The import file could not be read:', err);
      showToast('Failed to parse CSV — check file structure', 'error');
      reset();
    }
  };

  const start = async () => {
    if (!file || phase !== 'ready') return;
    setPhase('importing');
    const parsed = parseCustomerCsv(await file.text());
    if (!parsed.ok) {
      showToast(
        parsed.problem === 'too-short'
          ? 'CSV must have a header row and at least one data row'
          : 'CSV must contain "name" and "phone" columns',
        'error',
      );
      reset();
      return;
    }
    const rows = importRowsOf(parsed.columns, parsed.records);
    setProgress({ done: 0, total: rows.length });
    const result = await importInBatches(rows, importCustomers, (done, total) => setProgress({ done, total }));
    if (parsed.columns.includes('segment')) result.log.unshift({ text: SEGMENT_NOTE, kind: 'note' });
    if (result.imported > 0) {
      try {
        // New customers take the segment their purchases give them.
        await runRfmTagging();
      } catch (err) {
        console.error('[customers] Segments could not be worked out after the import:', err);
      }
    }
    setOutcome(result);
    setPhase('done');
    if (result.imported > 0) {
      showToast(importToast(result.imported, result.failed), 'success');
      onImported();
    }
  };

  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setDragging(false);
    if (phase === 'idle') void take(e.dataTransfer.files[0]);
  };

  const downloadSample = () => {
    downloadTextFile(SAMPLE_CSV, 'sample_customers.csv', 'csv').catch((err: unknown) => {
      console.error('[customers] The sample file could not be saved:', err);
    });
  };

  const percent = progress.total > 0 ? Math.round((progress.done / progress.total) * 100) : 0;

  return (
    <Modal
      onClose={onClose}
      labelledBy="import-title"
      className="modal import-dialog"
      backdrop={phase === 'importing' ? 'stays' : 'closes'}
      escape={phase !== 'importing'}
    >
      <div className="customer-dialog-head">
        <h2 id="import-title">Bulk Import Customers</h2>
        <button
          type="button"
          className="icon-button"
          aria-label="Close"
          onClick={onClose}
          disabled={phase === 'importing'}
        >
          <X size={18} />
        </button>
      </div>

      {phase === 'idle' && (
        <button
          type="button"
          className={`import-drop${dragging ? ' dragging' : ''}`}
          onClick={() => chooser.current?.click()}
          onDragOver={(e) => {
            e.preventDefault();
            setDragging(true);
          }}
          onDragLeave={() => setDragging(false)}
          onDrop={onDrop}
        >
          <Upload size={28} aria-hidden="true" />
          <strong>Click or drop a .csv file</strong>
          <span>Required columns: name, phone — Optional: email, city, tier, points, segment</span>
        </button>
      )}
      <input
        ref={chooser}
        type="file"
        accept=".csv"
        hidden
        aria-label="CSV file"
        onChange={(e) => void take(e.target.files?.[0])}
      />

      {phase !== 'idle' && file && (
        <div className="panel import-file">
          <FileText size={20} aria-hidden="true" />
          <div>
            <strong>{file.name}</strong>
            <span>{fileSizeText(file.size)}</span>
          </div>
          {(phase === 'parsing' || phase === 'ready') && (
            <button type="button" className="btn btn-secondary btn-small" onClick={reset}>
              Change File
            </button>
          )}
        </div>
      )}

      {phase === 'ready' && preview && (
        <div className="import-preview">
          <h3>DATA PREVIEW (TOP 5 ROWS)</h3>
          <div className="import-preview-box">
            <table className="data-table">
              <thead>
                <tr>
                  {preview.columns.map((c, i) => (
                    <th key={i}>{c}</th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {preview.records.map((r, i) => (
                  <tr key={i}>
                    {preview.columns.map((_, j) => (
                      <td key={j}>{r[j] ?? ''}</td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </div>
      )}

      {phase === 'importing' && (
        <div className="import-progress">
          <div
            className="tier-bar"
            role="progressbar"
            aria-label="Import progress"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={percent}
          >
            <div style={{ width: `${percent}%` }} />
          </div>
          <span>
            {progress.done} of {progress.total} rows
          </span>
        </div>
      )}

      {phase === 'done' && outcome && (
        <div className="import-result">
          <div className="import-tiles">
            <div className="panel import-tile" data-figure="Records Imported">
              <strong>{outcome.imported}</strong>
              <span>Records Imported</span>
            </div>
            <div className={`panel import-tile${outcome.failed > 0 ? ' failed' : ''}`} data-figure="Failed Rows">
              <strong>{outcome.failed}</strong>
              <span>Failed Rows</span>
            </div>
          </div>
          <h3>IMPORT LOG ({outcome.log.length} entries)</h3>
          <ul className="import-log" aria-label="Import log">
            {outcome.log.map((line, i) => (
              <li key={i} className={`import-log-${line.kind}`}>
                {line.kind === 'ok' && <CheckCircle2 size={14} aria-hidden="true" />}
                {line.kind === 'failed' && <XCircle size={14} aria-hidden="true" />}
                {line.text}
              </li>
            ))}
          </ul>
        </div>
      )}

      <p className="import-note">Duplicate phone numbers will fail import. Only .csv files are accepted.</p>
      <div className="customer-dialog-actions import-footer">
        <button type="button" className="btn btn-secondary" onClick={downloadSample}>
          <Download size={16} aria-hidden="true" /> Download Sample CSV
        </button>
        <span />
        <button type="button" className="btn btn-secondary" onClick={onClose} disabled={phase === 'importing'}>
          {phase === 'done' ? 'Close' : 'Cancel'}
        </button>
        {phase !== 'done' && (
          <button type="button" className="btn btn-primary" onClick={() => void start()} disabled={phase !== 'ready'}>
            {phase === 'importing' ? 'Importing...' : 'Start Import'}
          </button>
        )}
      </div>
    </Modal>
  );
}
