// The cells of every CSV sheet the interface writes. Each cell is made by one of the writers here,
// so a name a spreadsheet would run as a formula is never written bare, and a number is never
// written as text (nor as 1062.1800000000001). Every cell is quoted, inner quotes doubled.

declare const written: unique symbol;
/** A cell made by csvText, csvNumber or csvAmount, ready to join into a row. */
export type CsvCell = string & { readonly [written]: true };

const cell = (text: string) => `"${text.replaceAll('"', '""')}"` as CsvCell;

// A leading =, +, -, @, tab or carriage return starts a formula in common spreadsheet programs.
const FORMULA_START = /^[=+\-@\t\r]/;

/** A text cell: one that begins like a formula ("=HYPERLINK(…)", "-2+3") gets a leading apostrophe. */
export function csvText(value: string | null | undefined): CsvCell {
  const text = value ?? '';
  return cell(FORMULA_START.test(text) ? `'${text}` : text);
}

/** Half away from zero to `decimals` places, as the core rounds paise; dust such as 0.1 + 0.2 settles first. */
function rounded(value: number, decimals: number): number {
  // Past ten lakh crore there is no dust below the paisa left to settle.
  if (Math.abs(value) >= 1e13) return value;
  const factor = 10 ** decimals;
  const settled = Math.round(Math.abs(value) * factor * 1e6) / 1e6;
  const r = Math.round(settled) / factor;
  return value < 0 && r !== 0 ? -r : r;
}

const places = (decimals: number) => (Number.isInteger(decimals) && decimals >= 0 && decimals <= 10 ? decimals : 2);

/** A number cell in its shortest form with at most `maxDecimals` places: 1180.5, 12, -3. Not a number: empty. */
export function csvNumber(value: number | null | undefined, maxDecimals = 2): CsvCell {
  if (typeof value !== 'number' || !Number.isFinite(value)) return cell('');
  return cell(String(rounded(value, places(maxDecimals))));
}

/** An amount with exactly `decimals` places: -12.5 gives -12.50. Not a number: empty. */
export function csvAmount(value: number | null | undefined, decimals = 2): CsvCell {
  if (typeof value !== 'number' || !Number.isFinite(value)) return cell('');
  const d = places(decimals);
  return cell(rounded(value, d).toFixed(d));
}

/** The cells of one row joined by commas. */
export const csvRow = (cells: readonly CsvCell[]): string => cells.join(',');

/**
 * A whole sheet: a byte-order mark (so spreadsheet programs read ₹ as UTF-8), rows joined by line
 * feeds; an empty row is an empty line.
 */
export const csvSheet = (rows: ReadonlyArray<readonly CsvCell[]>): string => '\uFEFF' + rows.map(csvRow).join('\n');
