// Writing rupee amounts for people: rupee mode, or the display currency at the current rate.
// Pure and synchronous: called for every amount on every screen.
import { currencyEntry } from './supportedCurrencies';
import { useCurrencyState, type CurrencyState, type Rates } from './currencyState';

export interface FormatOptions {
  /** Decimals in rupee mode (converted amounts use the store's decimal places). */
  legacyDecimals?: number;
}

export type FormatState = Pick<CurrencyState, 'enabled' | 'displayCurrency' | 'decimalPlaces' | 'rates'>;

const formatters = new Map<string, Intl.NumberFormat>();

// Intl formatters are costly to build and amounts are formatted constantly.
function cached(key: string, make: () => Intl.NumberFormat): Intl.NumberFormat {
  let f = formatters.get(key);
  if (!f) {
    f = make();
    formatters.set(key, f);
  }
  return f;
}

function digits(value: number): number {
  return Number.isInteger(value) && value >= 0 && value <= 20 ? value : 2;
}

function plainNumber(locale: string, decimals: number, grouping: boolean): Intl.NumberFormat {
  const d = digits(decimals);
  return cached(
    `n|${locale}|${d}|${grouping}`,
    () => new Intl.NumberFormat(locale, { minimumFractionDigits: d, maximumFractionDigits: d, useGrouping: grouping }),
  );
}

function currentState(): FormatState {
  return useCurrencyState.getState();
}

/** Units of `code` per rupee when amounts can be converted: 1 for the rupee, a positive finite rate, else null. */
export function usableRate(rates: Rates, code: string): number | null {
  if (code === 'INR') return 1;
  const rate = rates[code];
  return typeof rate === 'number' && Number.isFinite(rate) && rate > 0 ? rate : null;
}

export function convertAmount(amount: number, rates: Rates, code: string): number {
  const rate = usableRate(rates, code);
  return rate === null || code === 'INR' ? amount : amount * rate;
}

/**
 * The currency amounts are written in: the display currency when it is switched on and has a
 * usable rate, else the rupee. A rupee figure never carries another currency's sign.
 */
export function shownCurrency(state: Pick<FormatState, 'enabled' | 'displayCurrency' | 'rates'>): string {
  if (!state.enabled) return 'INR';
  const code = currencyEntry(state.displayCurrency).code;
  return usableRate(state.rates, code) === null ? 'INR' : code;
}

const inRupees = (state: FormatState) =>
  !state.enabled || shownCurrency(state) !== currencyEntry(state.displayCurrency).code;

/** Said wherever the currency note is shown when the display currency has no usable rate; null otherwise. */
export function rateUnavailableNote(state: FormatState = currentState(), rupeeSign = '₹'): string | null {
  if (!state.enabled || !inRupees(state)) return null;
  return `Exchange rate for ${state.displayCurrency} unavailable; amounts shown in ${rupeeSign}.`;
}

/** Decimals of the amounts convertAmountRounded gives, the paisa when they stay rupees. */
export function convertedDecimals(state: FormatState = currentState()): number {
  return inRupees(state) ? 2 : digits(state.decimalPlaces);
}

export function formatAmount(amount: number, options: FormatOptions = {}, state: FormatState = currentState()): string {
  const legacy = options.legacyDecimals ?? 0;
  if (inRupees(state)) return `₹${plainNumber('en-IN', legacy, true).format(amount)}`;
  const entry = currencyEntry(state.displayCurrency);
  const converted = convertAmount(amount, state.rates, entry.code);
  const d = digits(state.decimalPlaces);
  try {
    return cached(
      `c|${entry.locale}|${entry.code}|${d}`,
      () =>
        new Intl.NumberFormat(entry.locale, {
          style: 'currency',
          currency: entry.code,
          minimumFractionDigits: d,
          maximumFractionDigits: d,
        }),
    ).format(converted);
  } catch {
    return `${entry.code} ${converted.toFixed(d)}`;
  }
}

const PLAIN_PREFIX: Record<string, string> = { INR: 'Rs.', USD: '$', GBP: 'GBP ' };

/** For PDF text, whose fonts have no rupee sign. */
export function formatAmountPlain(
  amount: number,
  options: FormatOptions = {},
  state: FormatState = currentState(),
): string {
  if (inRupees(state)) return `Rs.${plainNumber('en-US', options.legacyDecimals ?? 0, false).format(amount)}`;
  const code = currencyEntry(state.displayCurrency).code;
  const prefix = PLAIN_PREFIX[code] ?? `${code} `;
  const converted = convertAmount(amount, state.rates, code);
  return prefix + plainNumber('en-US', state.decimalPlaces, true).format(converted);
}

export function convertAmountRounded(amount: number, state: FormatState = currentState()): number {
  if (inRupees(state)) return amount;
  const converted = convertAmount(amount, state.rates, currencyEntry(state.displayCurrency).code);
  const factor = 10 ** digits(state.decimalPlaces);
  return Math.round(converted * factor) / factor;
}

export function currencySymbolOf(code: string): string {
  try {
    const parts = new Intl.NumberFormat('en-US', {
      style: 'currency',
      currency: code,
      currencyDisplay: 'narrowSymbol',
    }).formatToParts(0);
    return parts.find((p) => p.type === 'currency')?.value ?? code;
  } catch {
    return code;
  }
}

export function formatRateLine(rates: Rates, code: string): string {
  if (code === 'INR') return '1 INR = 1 INR';
  const rate = usableRate(rates, code);
  if (rate !== null) return `1 INR = ${rate.toFixed(4)} ${code}`;
  return `1 INR = — ${code}`;
}

/**
 * Lines for the foot of receipts and exports; none in rupee mode. Without a usable rate the
 * amounts stay rupees and the lines say so. `rupeeSign` for text whose font has no ₹.
 */
export function currencyNoteLines(
  state: FormatState = currentState(),
  now: Date = new Date(),
  rupeeSign = '₹',
): string[] {
  if (!state.enabled) return [];
  const generated = `Generated: ${now.toLocaleString('en-IN')}`;
  const unavailable = rateUnavailableNote(state, rupeeSign);
  if (unavailable !== null) return ['Currency: INR', unavailable, generated];
  return [
    `Currency: ${state.displayCurrency}`,
    `Exchange Rate: ${formatRateLine(state.rates, state.displayCurrency)}`,
    generated,
  ];
}

function ago(count: number, unit: string): string {
  return `${count} ${unit}${count === 1 ? '' : 's'} ago`;
}

export function formatLastUpdated(instant: string | null, now: number = Date.now()): string {
  if (instant === null) return 'Never';
  const s = Math.floor((now - new Date(instant).getTime()) / 1000);
  if (Number.isNaN(s)) return 'Never';
  if (s < 10) return 'Just now';
  if (s < 60) return `${s} seconds ago`;
  const m = Math.floor(s / 60);
  if (m < 60) return ago(m, 'minute');
  const h = Math.floor(m / 60);
  if (h < 24) return ago(h, 'hour');
  return ago(Math.floor(h / 24), 'day');
}
