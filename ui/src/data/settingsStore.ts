// The one in-memory copy of the settings table: filled once at start, read synchronously with a
// default for every known key, written through to the database.
import { create } from 'zustand';
import * as service from './settingsService';

export const SETTING_DEFAULTS: Readonly<Record<string, string>> = Object.freeze({
  store_name: 'ZNT Storvane',
  store_address: '',
  gstin: '',
  upi_id: '',
  daily_report_time: '20:00',
  auto_report: 'true',
  default_commission_pct: '2',
  currency_symbol: '₹',
  store_logo_path: '',
  store_logo_variant: 'auto',
  scanner_mode: 'Wedge',
  label_show_mrp: '1',
  label_show_logo: '0',
  label_show_price: '1',
  label_show_category: '0',
  label_width: '58',
  label_height: '30',
  ai_enabled: 'false',
  ai_endpoint: '',
  currency_dynamic_enabled: 'false',
  currency_display: 'INR',
  currency_decimal_places: '2',
  currency_refresh_interval: '360',
});

export interface SettingsState {
  settings: Record<string, string | null>;
  loaded: boolean;
  load(): Promise<void>;
  get(key: string): string | undefined;
  /** `actingUser`: the signed-in user's id, for the audit row of a real change. */
  setSetting(key: string, value: string, actingUser?: number): Promise<void>;
}

export const useSettingsStore = create<SettingsState>()((set, getState) => ({
  settings: { ...SETTING_DEFAULTS },
  loaded: false,

  // Never fails: on a database error the previous map (the defaults at start) stays in force.
  async load() {
    try {
      const rows = await service.getSettings();
      const settings: Record<string, string | null> = { ...SETTING_DEFAULTS };
      for (const row of rows) settings[row.key] = row.value;
      set({ settings, loaded: true });
    } catch {
      set({ loaded: true });
    }
  },

  get(key) {
    const { settings } = getState();
    const value = Object.hasOwn(settings, key) ? settings[key] : null;
    return value ?? (Object.hasOwn(SETTING_DEFAULTS, key) ? SETTING_DEFAULTS[key] : undefined);
  },

  // The map changes only once the row is written; the core answers the stored (normalised) value.
  async setSetting(key, value, actingUser) {
    const stored = await (actingUser === undefined
      ? service.setSetting(key, value)
      : service.setSetting(key, value, actingUser));
    set((state) => ({ settings: { ...state.settings, [key]: stored } }));
  },
}));

export const settingsStore = {
  load: () => useSettingsStore.getState().load(),
  get: (key: string) => useSettingsStore.getState().get(key),
  setSetting: (key: string, value: string, actingUser?: number) =>
    useSettingsStore.getState().setSetting(key, value, actingUser),
};
