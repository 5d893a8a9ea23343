// Display-currency operations: settings behind the state, the first refresh and the minute check.
import { useSettingsStore } from '../../data/settingsStore';
import { useCurrencyState, type CurrencyState } from './currencyState';
import { loadRatesWithFallback, readRateCache } from './rateService';

export const STALE_CHECK_MS = 60_000;

let staleTimer: ReturnType<typeof setInterval> | null = null;

const state = () => useCurrencyState.getState();
const set = (patch: Partial<CurrencyState>) => useCurrencyState.setState(patch);

// The setters change the state at once; a setting that fails to be written is only logged.
function persist(key: string, value: string): void {
  useSettingsStore
    .getState()
    .setSetting(key, value)
    .catch((err: unknown) => console.warn(`[currency] Setting ${key} could not be saved:`, err));
}

function numberSetting(text: string | undefined): number | null {
  if (text === undefined || text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
}

export function isStale(s: Pick<CurrencyState, 'lastUpdated' | 'refreshIntervalMinutes'>, now = Date.now()): boolean {
  if (s.lastUpdated === null) return true;
  const fetched = new Date(s.lastUpdated).getTime();
  return !Number.isFinite(fetched) || now - fetched >= s.refreshIntervalMinutes * 60_000;
}

// Screens shown before the settings have loaded see the defaults; the currency needs the real values.
async function settingsLoaded(): Promise<void> {
  if (useSettingsStore.getState().loaded) return;
  await new Promise<void>((resolve) => {
    const stop = useSettingsStore.subscribe((s) => {
      if (s.loaded) {
        stop();
        resolve();
      }
    });
  });
}

export async function refreshNow(): Promise<void> {
  if (state().refreshing) return;
  set({ refreshing: true });
  try {
    const { result, fromCache } = await loadRatesWithFallback();
    set({
      rates: result.rates,
      base: result.base,
      lastUpdated: result.fetchedAt,
      usingCache: fromCache,
      status: !fromCache ? 'connected' : result.source === 'fallback' ? 'offline' : 'cached',
    });
  } finally {
    set({ refreshing: false });
  }
}

let initializing: Promise<void> | null = null;

export function init(): Promise<void> {
  initializing ??= (async () => {
    if (state().initialized) return;
    await settingsLoaded();
    const get = (key: string) => useSettingsStore.getState().get(key);
    const decimals = numberSetting(get('currency_decimal_places'));
    const interval = numberSetting(get('currency_refresh_interval'));
    const cachedRates = readRateCache();
    set({
      enabled: get('currency_dynamic_enabled') === 'true',
      displayCurrency: get('currency_display') || 'INR',
      decimalPlaces: decimals ?? 2,
      refreshIntervalMinutes: interval === null || interval === 0 ? 360 : interval,
      ...(cachedRates
        ? {
            rates: cachedRates.rates,
            base: cachedRates.base,
            lastUpdated: cachedRates.fetchedAt,
            status: 'cached',
            usingCache: true,
          }
        : { rates: {}, base: 'INR', lastUpdated: null, status: 'idle', usingCache: false }),
      initialized: true,
    });
    if (isStale(state())) void refreshNow();
    if (staleTimer !== null) clearInterval(staleTimer);
    staleTimer = setInterval(() => {
      if (isStale(state()) && !state().refreshing) void refreshNow();
    }, STALE_CHECK_MS);
  })();
  return initializing;
}

export function setEnabled(enabled: boolean): void {
  persist('currency_dynamic_enabled', enabled ? 'true' : 'false');
  set({ enabled });
  if (enabled && state().lastUpdated === null) void refreshNow();
}

export function setDisplayCurrency(code: string): void {
  persist('currency_display', code);
  set({ displayCurrency: code });
}

export function setDecimalPlaces(places: number): void {
  persist('currency_decimal_places', String(places));
  set({ decimalPlaces: places });
}

export function setRefreshInterval(minutes: number): void {
  persist('currency_refresh_interval', String(minutes));
  set({ refreshIntervalMinutes: minutes });
}

export const currencyStore = { init, setEnabled, setDisplayCurrency, setDecimalPlaces, setRefreshInterval, refreshNow };
