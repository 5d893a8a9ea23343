// The sales history as a spreadsheet-readable CSV: every bill, newest first, read from the core a
// page at a time with a pause between pages, so a shop with years of bills keeps a live window
// and a moving progress bar while the file is built.
import type { SalesExportPage } from '../sales/billService';
import { csvNumber, csvRow, csvText } from '../shared/csv';
import { nextTask } from '../shared/nextTask';
import { localIsoDate, parseStoredStamp } from '../shared/stamp';

export const SALES_EXPORT_HEADER = [
  'Bill #',
  'Date',
  'Time',
  'Salesman',
  'Items',
  'Subtotal',
  'Tax',
  'Discount',
  'Net Total',
  'Status',
] as const;

export const SALES_EXPORT_PAGE_ROWS = 10_000;

/** The file's name by the shop's local date: Storvane_Sales_2025-03-14.csv. */
export function salesExportFileName(now: Date = new Date()): string {
  return `Storvane_Sales_${localIsoDate(now)}.csv`;
}

// The web view's default formats, made once: a formatter per row would cost seconds.
const defaultDate = new Intl.DateTimeFormat();
const defaultTime = new Intl.DateTimeFormat(undefined, { hour: 'numeric', minute: 'numeric', second: 'numeric' });

/** Date and time of a stored UTC stamp in local time; an unreadable stamp keeps its text. */
export function localDateAndTime(stamp: string | null): [string, string] {
  if (!stamp) return ['', ''];
  const at = parseStoredStamp(stamp);
  if (Number.isNaN(at.getTime())) return [stamp, ''];
  return [defaultDate.format(at), defaultTime.format(at)];
}

export interface SalesExportSource {
  /** Up to `limit` bills after the cursor (none: from the newest); `total` on the first page. */
  page(limit: number, afterCreatedAt: string | null, afterId: number | null): Promise<SalesExportPage>;
  /** Plain rupees, or the display currency's converted and rounded value. */
  convert(rupees: number): number;
  /** Decimals the converted amounts are written with at most (2, the paisa, when absent). */
  decimals?: number;
  /** Currency note lines put before the header ("Currency: USD", ...); none in rupee mode. */
  noteLines: string[];
  /** Bills written so far out of the total. */
  onProgress?(done: number, total: number): void;
  /** Lets the window paint and answer between pages. */
  pause?(): Promise<void>;
}

/**
 * The file's text: byte-order mark, the note lines (each one quoted field "# …"), the header
 * and one row per bill, lines ended by a line feed. Null when there are no bills.
 */
export async function buildSalesCsv(
  source: SalesExportSource,
  pageRows = SALES_EXPORT_PAGE_ROWS,
): Promise<string | null> {
  const pause = source.pause ?? nextTask;
  const decimals = source.decimals ?? 2;
  const amount = (v: number | null) => csvNumber(source.convert(typeof v === 'number' ? v : 0), decimals);
  const lines: string[] = source.noteLines.map((line) => csvRow([csvText(`# ${line}`)]));
  lines.push(csvRow(SALES_EXPORT_HEADER.map(csvText)));

  let page = await source.page(pageRows, null, null);
  const total = page.total ?? 0;
  if (page.rows.length === 0) return null;
  let done = 0;
  for (;;) {
    for (const [, number, createdAt, salesman, items, gross, gst, discount, net, status] of page.rows) {
      const [date, time] = localDateAndTime(createdAt);
      lines.push(
        csvRow([
          csvText(number),
          csvText(date),
          csvText(time),
          csvText(salesman),
          csvNumber(items ?? 0, 6),
          amount(gross),
          amount(gst),
          amount(discount),
          amount(net),
          csvText(status),
        ]),
      );
    }
    done += page.rows.length;
    source.onProgress?.(done, Math.max(total, done));
    if (page.rows.length < pageRows) break;
    const last = page.rows[page.rows.length - 1];
    await pause();
    page = await source.page(pageRows, last[2], last[0]);
    if (page.rows.length === 0) break;
  }
  return '\uFEFF' + lines.join('\n');
}
