// The label settings of the settings table, read the way both the printed label and the preview
// use them.
import { SETTING_DEFAULTS } from '../data/settingsStore';

export const DEFAULT_LABEL_WIDTH = 58;
export const DEFAULT_LABEL_HEIGHT = 30;

export interface LabelLook {
  storeName: string;
  width: number;
  height: number;
  showPrice: boolean;
  showMrp: boolean;
  showCategory: boolean;
}

/** A size in whole millimetres; a missing, unreadable or non-positive value gives the default. */
export function labelDimension(value: string | undefined, fallback: number): number {
  const n = Number.parseInt(value ?? '', 10);
  return Number.isFinite(n) && n > 0 ? n : fallback;
}

export function labelLook(get: (key: string) => string | undefined): LabelLook {
  return {
    storeName: get('store_name') || SETTING_DEFAULTS.store_name,
    width: labelDimension(get('label_width'), DEFAULT_LABEL_WIDTH),
    height: labelDimension(get('label_height'), DEFAULT_LABEL_HEIGHT),
    showPrice: get('label_show_price') !== '0',
    showMrp: get('label_show_mrp') !== '0',
    showCategory: get('label_show_category') === '1',
  };
}
