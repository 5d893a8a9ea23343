// The audit trail as the owner reads it: pages from the core, newest first, and its CSV file.
import { callCore } from '../data/core';
import { recordsOf, type CoreTable } from '../data/coreTable';
import { localIsoDate, parseStoredStamp } from '../shared/stamp';

/** The kinds of act the trail records, one name each. */
export const AUDIT_ACTIONS = [
  'CREATE_BILL',
  'VOID_BILL',
  'SUPERVISOR_APPROVAL',
  'SIGNIN_LOCK',
  'SUPERVISOR_LOCK',
  'USER_CREATED',
  'USER_DELETED',
  'USER_ROLE_CHANGED',
  'USER_PIN_CHANGED',
  'SETTING_CHANGED',
  'BACKUP',
  'RESTORE',
  'RESTORE_FAILED',
  'REMOVE_ALL_DATA',
  'POPULATE_DEMO',
  'FACTORY_RESET',
  'TOTP_ENABLED',
  'TOTP_DISABLED',
  'RECOVERY_CODE_USED',
] as const;

export interface AuditLogFilter {
  kind?: string;
  /** Local calendar dates, "YYYY-MM-DD", both inclusive. */
  from?: string;
  to?: string;
  search?: string;
  /** The next page: rows older than this id. */
  beforeId?: number;
  limit?: number;
}

/** A page as the core answers it; `total` (every row of the filter) on the first page only. */
export interface AuditLogPage extends CoreTable {
  total?: number;
}

export interface AuditRow {
  id: number;
  /** Stored UTC stamp. */
  created_at: string;
  user_id: string;
  /** The user's name when `user_id` is a user's id. */
  user_name: string | null;
  action: string;
  details: string | null;
}

export const AUDIT_PAGE_ROWS = 200;

/** A page of rows the owner may read; the core refuses anyone else. */
export async function getAuditLog(
  viewerId: number,
  filter: AuditLogFilter,
): Promise<{ rows: AuditRow[]; total?: number }> {
  const page = await callCore('getAuditLog', viewerId, filter);
  return { rows: recordsOf<AuditRow>(page), total: page.total };
}

/** Who did it, as the owner reads it: the user's name, else what the row holds. */
export const auditWho = (row: AuditRow) => row.user_name ?? row.user_id;

/** A text a spreadsheet would run as a formula is kept as text by a leading apostrophe. */
export function neutralised(text: string): string {
  return /^[=+\-@\t\r]/.test(text) ? `'${text}` : text;
}

/** Every field quoted, inner quotes doubled, after neutralising. */
const field = (text: string) => `"${neutralised(text).replaceAll('"', '""')}"`;

export const AUDIT_CSV_HEADER = ['Date', 'Time', 'User', 'Action', 'Details'] as const;

const defaultDate = new Intl.DateTimeFormat();
const defaultTime = new Intl.DateTimeFormat(undefined, { hour: 'numeric', minute: 'numeric', second: 'numeric' });

/** The rows as CSV: byte-order mark, header, one line per row, local date and time. */
export function buildAuditLogCsv(rows: readonly AuditRow[]): string {
  const lines = [AUDIT_CSV_HEADER.map(field).join(',')];
  for (const row of rows) {
    const at = parseStoredStamp(row.created_at ?? '');
    const [date, time] = Number.isNaN(at.getTime())
      ? [row.created_at ?? '', '']
      : [defaultDate.format(at), defaultTime.format(at)];
    lines.push([date, time, auditWho(row), row.action, row.details ?? ''].map(field).join(','));
  }
  return `\uFEFF${lines.join('\n')}\n`;
}

export function auditLogFileName(now: Date = new Date()): string {
  return `Storvane_Audit_Trail_${localIsoDate(now)}.csv`;
}

/** Every row of the filter, read a page at a time. */
export async function readWholeAuditLog(viewerId: number, filter: AuditLogFilter): Promise<AuditRow[]> {
  const all: AuditRow[] = [];
  let beforeId: number | undefined;
  for (;;) {
    const { rows } = await getAuditLog(viewerId, { ...filter, beforeId, limit: 1000 });
    all.push(...rows);
    if (rows.length < 1000) return all;
    beforeId = rows[rows.length - 1].id;
  }
}
