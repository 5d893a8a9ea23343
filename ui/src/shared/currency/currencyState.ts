// The display-currency state alone, so the formatters (which the core's notes also use) depend on
// nothing but this; the operations that change it live in currencyStore.ts.
import { create } from 'zustand';

export type RateStatus = 'idle' | 'cached' | 'connected' | 'offline';

export type Rates = Record<string, number>;

export interface CurrencyState {
  initialized: boolean;
  enabled: boolean;
  displayCurrency: string;
  decimalPlaces: number;
  refreshIntervalMinutes: number;
  base: string;
  rates: Rates;
  lastUpdated: string | null;
  status: RateStatus;
  usingCache: boolean;
  refreshing: boolean;
}

export const INITIAL_CURRENCY_STATE: Readonly<CurrencyState> = Object.freeze({
  initialized: false,
  enabled: false,
  displayCurrency: 'INR',
  decimalPlaces: 2,
  refreshIntervalMinutes: 360,
  base: 'INR',
  rates: {},
  lastUpdated: null,
  status: 'idle',
  usingCache: false,
  refreshing: false,
});

export const useCurrencyState = create<CurrencyState>()(() => ({ ...INITIAL_CURRENCY_STATE }));
