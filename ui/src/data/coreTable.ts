// Long lists come from the core as a table, the column names once and each row as an array: far
// less to build and parse than a record per row.
export interface CoreTable {
  columns: string[];
  rows: unknown[][];
}

/** The table's rows as records keyed by column name. */
export function recordsOf<T>({ columns, rows }: CoreTable): T[] {
  const out = new Array<T>(rows.length);
  for (let i = 0; i < rows.length; i++) {
    const record: Record<string, unknown> = {};
    const row = rows[i];
    for (let c = 0; c < columns.length; c++) record[columns[c]] = row[c];
    out[i] = record as T;
  }
  return out;
}
