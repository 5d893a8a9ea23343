// Reading a customer file and saving it in batches. The file is real CSV (a quoted "12, MG Road"
// stays one field); each batch is one core call, so a file of thousands of rows neither waits on
// thousands of saves nor freezes the progress bar.
import Papa from 'papaparse';
import type { ImportRow, ImportRowResult } from './customerService';
import { nextTask } from '../shared/nextTask';

export const IMPORT_COLUMNS = [
  'name',
  'phone',
  'email',
  'city',
  'address',
  'tier',
  'points',
  'dob',
  'anniversary',
] as const;

export type ParsedCustomerCsv =
  { ok: true; columns: string[]; records: string[][] } | { ok: false; problem: 'too-short' | 'no-name-or-phone' };

/** The header's names trimmed and lower-cased, every field trimmed, blank lines dropped. */
export function parseCustomerCsv(text: string): ParsedCustomerCsv {
  const parsed = Papa.parse<string[]>(text, { skipEmptyLines: 'greedy' });
  const lines = parsed.data.map((fields) => fields.map((f) => f.trim()));
  if (lines.length < 2) return { ok: false, problem: 'too-short' };
  const columns = lines[0].map((c) => c.toLowerCase());
  if (!columns.includes('name') || !columns.includes('phone')) return { ok: false, problem: 'no-name-or-phone' };
  return { ok: true, columns, records: lines.slice(1) };
}

/** The rows the core saves, numbered as the file counts them: the header is row 1. */
export function importRowsOf(columns: string[], records: string[][]): ImportRow[] {
  const at = Object.fromEntries(IMPORT_COLUMNS.map((c) => [c, columns.indexOf(c)])) as Record<
    (typeof IMPORT_COLUMNS)[number],
    number
  >;
  const pick = (fields: string[], column: (typeof IMPORT_COLUMNS)[number]) =>
    at[column] < 0 ? '' : (fields[at[column]] ?? '');
  return records.map((fields, i) => ({
    row: i + 2,
    name: pick(fields, 'name'),
    phone: pick(fields, 'phone'),
    email: pick(fields, 'email'),
    city: pick(fields, 'city'),
    address: pick(fields, 'address'),
    tier: pick(fields, 'tier'),
    points: pick(fields, 'points'),
    dob: pick(fields, 'dob'),
    anniversary: pick(fields, 'anniversary'),
  }));
}

export const SEGMENT_NOTE = 'Column "segment" not imported — segments are worked out from each customer\'s purchases';

export interface LogLine {
  text: string;
  kind: 'ok' | 'failed' | 'note';
}

export interface ImportOutcome {
  imported: number;
  failed: number;
  log: LogLine[];
}

export const IMPORT_BATCH_ROWS = 500;

/**
 * Saves the rows batch by batch through `importBatch`, reporting the rows done after each. A batch
 * the core refuses as a whole is logged row by row with its reason: none of its rows was kept.
 */
export async function importInBatches(
  rows: ImportRow[],
  importBatch: (batch: ImportRow[]) => Promise<ImportRowResult[]>,
  onProgress: (done: number, total: number) => void,
  batchRows = IMPORT_BATCH_ROWS,
): Promise<ImportOutcome> {
  const log: LogLine[] = [];
  let imported = 0;
  let failed = 0;
  for (let start = 0; start < rows.length; start += batchRows) {
    const batch = rows.slice(start, start + batchRows);
    let results: ImportRowResult[];
    try {
      results = await importBatch(batch);
    } catch (err) {
      const reason = err instanceof Error && err.message ? err.message : 'Unknown error';
      results = batch.map((r) => ({ row: r.row, ok: false, message: `Row ${r.row}: Failed — ${reason}` }));
    }
    for (const r of results) {
      if (r.ok) imported += 1;
      else failed += 1;
      log.push({ text: r.message, kind: r.ok ? 'ok' : 'failed' });
    }
    onProgress(Math.min(rows.length, start + batch.length), rows.length);
    // Lets the page draw the progress before the next batch.
    await nextTask();
  }
  return { imported, failed, log };
}

/** The toast after an import that saved at least one row. */
export function importToast(imported: number, failed: number): string {
  const base = `Imported ${imported} ${imported === 1 ? 'customer' : 'customers'}`;
  return failed > 0 ? `${base}, ${failed} failed` : base;
}

export const SAMPLE_CSV = [
  'name,phone,email,city,address,tier,points,segment',
  'Rahul Sharma,9876543210,rahul@example.com,Delhi,"12, Connaught Place",Bronze,0,New',
  'Priya Patel,9876543211,priya@example.com,Mumbai,,Silver,200,Loyal',
  '',
].join('\n');

/** "12.3 KB" */
export const fileSizeText = (bytes: number): string => `${(bytes / 1024).toFixed(1)} KB`;
