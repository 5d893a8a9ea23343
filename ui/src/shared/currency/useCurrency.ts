// What screens read to show and edit the display currency.
import { useMemo } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useCurrencyState, type CurrencyState } from './currencyState';
import { currencyStore } from './currencyStore';
import { formatAmount, formatLastUpdated, formatRateLine, rateUnavailableNote, type FormatOptions } from './format';

export type CurrencyView = Omit<CurrencyState, 'initialized' | 'base'> & {
  lastUpdatedLabel: string;
  rateLine: string;
  /** "Exchange rate for USD unavailable; amounts shown in ₹." while amounts stay rupees; else null. */
  rateNote: string | null;
  format(amount: number, options?: FormatOptions): string;
  setEnabled(enabled: boolean): void;
  setDisplayCurrency(code: string): void;
  setDecimalPlaces(places: number): void;
  setRefreshInterval(minutes: number): void;
  refreshNow(): Promise<void>;
};

export function useCurrency(): CurrencyView {
  const s = useCurrencyState(
    useShallow((c) => ({
      enabled: c.enabled,
      displayCurrency: c.displayCurrency,
      decimalPlaces: c.decimalPlaces,
      refreshIntervalMinutes: c.refreshIntervalMinutes,
      rates: c.rates,
      lastUpdated: c.lastUpdated,
      status: c.status,
      usingCache: c.usingCache,
      refreshing: c.refreshing,
    })),
  );
  // A new function whenever the state changes, so screens that format re-render.
  const format = useMemo(() => (amount: number, options?: FormatOptions) => formatAmount(amount, options, s), [s]);
  return {
    ...s,
    lastUpdatedLabel: formatLastUpdated(s.lastUpdated),
    rateLine: formatRateLine(s.rates, s.displayCurrency),
    rateNote: rateUnavailableNote(s),
    format,
    setEnabled: currencyStore.setEnabled,
    setDisplayCurrency: currencyStore.setDisplayCurrency,
    setDecimalPlaces: currencyStore.setDecimalPlaces,
    setRefreshInterval: currencyStore.setRefreshInterval,
    refreshNow: currencyStore.refreshNow,
  };
}
