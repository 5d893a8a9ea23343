// The settings screen's form: which settings it edits, the checks made before anything is written,
// and the save that reports each failed write by its name.
import { sessionStore } from '../access/sessionStore';
import { updateLoyaltyConfig } from '../customers/loyaltyService';
import { settingsStore } from '../data/settingsStore';
import { startDailyReportFromSettings } from '../reports/dailyReport';
import { checkGstin } from '../reports/gstService';

export const FORM_KEYS = [
  'store_name',
  'store_logo_path',
  'store_logo_variant',
  'store_address',
  'store_phone',
  'gstin',
  'upi_id',
  'daily_report_time',
  'default_commission_pct',
  'currency_symbol',
  'auto_report',
  'label_width',
  'label_height',
  'label_show_mrp',
  'label_show_logo',
  'label_show_price',
  'label_show_category',
  'ai_enabled',
  'ai_endpoint',
] as const;
export type FormKey = (typeof FORM_KEYS)[number];
export type SettingsForm = Record<FormKey, string>;

/** How each setting is named to the person when its write fails. */
export const FIELD_NAMES: Record<FormKey, string> = {
  store_name: 'Store Name',
  store_logo_path: 'Store Logo',
  store_logo_variant: 'Logo variant',
  store_address: 'Store Address',
  store_phone: 'Store Phone',
  gstin: 'GSTIN',
  upi_id: 'UPI ID',
  daily_report_time: 'Report Time',
  default_commission_pct: 'Commission %',
  currency_symbol: 'Currency',
  auto_report: 'Auto Daily Report',
  label_width: 'Label Width',
  label_height: 'Label Height',
  label_show_mrp: 'Show MRP',
  label_show_logo: 'Show Logo',
  label_show_price: 'Show Price',
  label_show_category: 'Show Category',
  ai_enabled: 'Enable AI Recommendations',
  ai_endpoint: 'AI Endpoint URL',
};

export const MAX_LOGO_BYTES = 1024 * 1024;
export const LOGO_TOO_LARGE = 'The logo must be at most 1 MB';

export function formFromStore(get: (key: string) => string | undefined): SettingsForm {
  const form = {} as SettingsForm;
  for (const key of FORM_KEYS) form[key] = get(key) ?? '';
  if (!form.store_logo_variant) form.store_logo_variant = 'auto';
  return form;
}

/** The name as typed after the fixed tag: the stored name without "ZNT" and the blanks after it. */
export function nameAfterTag(stored: string): string {
  return stored.replace(/^znt\s*/i, '');
}

const UPI = /^[A-Za-z0-9._-]{2,256}@[A-Za-z][A-Za-z0-9.-]{1,63}$/;
const TIME = /^([01]\d|2[0-3]):[0-5]\d$/;

function inRange(text: string, low: number, high: number): boolean {
  if (text.trim() === '') return false;
  const n = Number(text);
  return Number.isFinite(n) && n >= low && n <= high;
}

function isWebAddress(text: string): boolean {
  try {
    const url = new URL(text);
    return (url.protocol === 'http:' || url.protocol === 'https:') && url.host !== '';
  } catch {
    return false;
  }
}

export type Problems = Partial<Record<FormKey | 'points_per_rupee', string>>;

/**
 * What stands in the way of saving, by field: values that would print on every invoice or stop
 * the daily report or the recommendations. Empty GSTIN, UPI ID and endpoint are allowed (not set).
 */
export async function settingsProblems(form: SettingsForm, pointsPerRupee: string): Promise<Problems> {
  const problems: Problems = {};
  const gstin = form.gstin.trim().toUpperCase();
  if (gstin) {
    const problem = await checkGstin(gstin);
    if (problem) problems.gstin = problem;
  }
  if (form.upi_id.trim() && !UPI.test(form.upi_id.trim()))
    problems.upi_id = 'Enter the UPI ID as name@handle, for example storvane@okaxis';
  if (!TIME.test(form.daily_report_time))
    problems.daily_report_time = 'Enter the report time as HH:MM (00:00 to 23:59)';
  if (!inRange(form.default_commission_pct, 0, 100))
    problems.default_commission_pct = 'Commission must be a number from 0 to 100';
  if (!inRange(form.label_width, 20, 120)) problems.label_width = 'Label width must be from 20 to 120 mm';
  if (!inRange(form.label_height, 10, 80)) problems.label_height = 'Label height must be from 10 to 80 mm';
  if (!inRange(pointsPerRupee, 0, Number.MAX_VALUE))
    problems.points_per_rupee = 'Points per rupee must be a number of at least 0';
  const endpoint = form.ai_endpoint.trim();
  if (endpoint) {
    if (!isWebAddress(endpoint)) problems.ai_endpoint = 'The endpoint must be an http or https address';
  }
  return problems;
}

/** The values as they are written: a GSTIN in capitals, blanks around texts trimmed. */
export function cleaned(form: SettingsForm): SettingsForm {
  const out = { ...form };
  out.gstin = form.gstin.trim().toUpperCase();
  out.upi_id = form.upi_id.trim();
  out.ai_endpoint = form.ai_endpoint.trim();
  return out;
}

/**
 * Writes every setting that changed, then the loyalty rate, and restarts the daily ticker on the
 * stored time. Answers the names of the settings whose write failed (empty when all are saved).
 */
export async function saveSettings(
  form: SettingsForm,
  stored: (key: string) => string | undefined,
  pointsPerRupee: string,
  storedPointsPerRupee: string,
): Promise<string[]> {
  const failed: string[] = [];
  for (const key of FORM_KEYS) {
    if ((stored(key) ?? '') === form[key]) continue;
    try {
      await settingsStore.setSetting(key, form[key], sessionStore.user?.id);
    } catch (err) {
      console.error(`[settings] ${key} was not saved:`, err);
      failed.push(FIELD_NAMES[key]);
    }
  }
  if (pointsPerRupee !== storedPointsPerRupee) {
    try {
      await updateLoyaltyConfig({ points_per_rupee: pointsPerRupee });
    } catch (err) {
      console.error('[settings] points_per_rupee was not saved:', err);
      failed.push('Points per Rupee');
    }
  }
  startDailyReportFromSettings();
  return failed;
}
