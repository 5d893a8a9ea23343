// Stamps are stored as UTC text without a zone ("2024-03-05 18:45:00"); people read local time.

/** The stored stamp as an instant; an unreadable one gives an invalid date. */
export function parseStoredStamp(stamp: string): Date {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?/.exec(stamp.trim());
  if (!m) return new Date(NaN);
  const [, y, mo, d, h = '0', mi = '0', s = '0'] = m;
  return new Date(Date.UTC(+y, +mo - 1, +d, +h, +mi, +s));
}

/** The local calendar date in the en-IN form (5/3/2024); the stored text itself when unreadable. */
export function localDateOf(stamp: string | null | undefined): string {
  if (!stamp) return '';
  const at = parseStoredStamp(stamp);
  return Number.isNaN(at.getTime()) ? stamp : at.toLocaleDateString('en-IN');
}

/** The local date and time in the en-IN form (5/3/2024, 12:15:00 am); the stored text when unreadable. */
export function localDateTimeOf(stamp: string | null | undefined): string {
  if (!stamp) return '';
  const at = parseStoredStamp(stamp);
  return Number.isNaN(at.getTime()) ? stamp : at.toLocaleString('en-IN');
}

const two = (n: number) => String(n).padStart(2, '0');

/** The local calendar date of an instant as "YYYY-MM-DD", the form the core takes for a day. */
export function localIsoDate(at: Date = new Date()): string {
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;
}

/** The first day of the local month of an instant, "YYYY-MM-01". */
export function firstOfLocalMonth(at: Date = new Date()): string {
  return `${localIsoDate(at).slice(0, 7)}-01`;
}

/** The local time of day as HH:MM, 24-hour. */
export function localHourMinute(at: Date = new Date()): string {
  return `${two(at.getHours())}:${two(at.getMinutes())}`;
}
