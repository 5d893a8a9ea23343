// The loyalty settings dialogs: the fields each one edits, their starting values and the checks
// that keep a value the engine cannot use from being stored.
import type { LoyaltyConfig } from '../customers/loyaltyService';

export type ConfigDialog = 'thresholds' | 'pointValue';

export interface ConfigField {
  key: 'silver_threshold' | 'gold_threshold' | 'platinum_threshold' | 'rupees_per_point';
  label: string;
  /** The name a refusal uses. */
  name: string;
  hint: string;
}

export const DIALOG_TITLES: Record<ConfigDialog, string> = {
  thresholds: 'Tier Thresholds',
  pointValue: 'Point Value',
};

export const DIALOG_FIELDS: Record<ConfigDialog, ConfigField[]> = {
  thresholds: [
    {
      key: 'silver_threshold',
      label: 'Silver Threshold (₹)',
      name: 'Silver threshold',
      hint: 'Spend required for Silver status',
    },
    {
      key: 'gold_threshold',
      label: 'Gold Threshold (₹)',
      name: 'Gold threshold',
      hint: 'Spend required for Gold status',
    },
    {
      key: 'platinum_threshold',
      label: 'Platinum Threshold (₹)',
      name: 'Platinum threshold',
      hint: 'Spend required for Platinum status',
    },
  ],
  pointValue: [
    {
      key: 'rupees_per_point',
      label: 'Rupees per Point',
      name: 'Point value',
      hint: 'How much 1 loyalty point is worth',
    },
  ],
};

const FALLBACKS: Record<ConfigField['key'], number> = {
  silver_threshold: 25000,
  gold_threshold: 50000,
  platinum_threshold: 100000,
  rupees_per_point: 0.25,
};

export type ConfigValues = Partial<Record<ConfigField['key'], string>>;

/** The dialog's starting texts: the configured values, or the fall-backs where a value is 0. */
export function initialValues(dialog: ConfigDialog, config: LoyaltyConfig | null): ConfigValues {
  const out: ConfigValues = {};
  for (const f of DIALOG_FIELDS[dialog]) {
    const v = Number(config?.[f.key] ?? 0);
    out[f.key] = String(Number.isFinite(v) && v !== 0 ? v : FALLBACKS[f.key]);
  }
  return out;
}

/**
 * The values to store, or the reason they are refused: a field empty or not a number, a negative
 * value, a point worth nothing, or thresholds that do not rise from Silver to Gold to Platinum.
 */
export function checkConfig(
  dialog: ConfigDialog,
  values: ConfigValues,
): { ok: true; record: Record<string, number> } | { ok: false; message: string } {
  const record: Record<string, number> = {};
  for (const f of DIALOG_FIELDS[dialog]) {
    const text = (values[f.key] ?? '').trim();
    if (text === '') return { ok: false, message: `${f.name} is required` };
    // Number() would read "0x10" or "1e3"; a shop types plain decimals.
    if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(text)) return { ok: false, message: `${f.name} must be a number` };
    const n = Number(text);
    if (n < 0) return { ok: false, message: `${f.name} cannot be negative` };
    record[f.key] = n;
  }
  if (dialog === 'pointValue' && record.rupees_per_point === 0) {
    return { ok: false, message: 'Point value must be more than 0' };
  }
  if (
    dialog === 'thresholds' &&
    !(record.silver_threshold < record.gold_threshold && record.gold_threshold < record.platinum_threshold)
  ) {
    return { ok: false, message: 'Thresholds must increase: Silver < Gold < Platinum' };
  }
  return { ok: true, record };
}
