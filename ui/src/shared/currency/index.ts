export { supportedCurrencies, currencyEntry, type CurrencyEntry } from './supportedCurrencies';
export { useCurrencyState, type CurrencyState, type RateStatus, type Rates } from './currencyState';
export {
  convertAmount,
  convertAmountRounded,
  convertedDecimals,
  currencyNoteLines,
  currencySymbolOf,
  formatAmount,
  formatAmountPlain,
  formatLastUpdated,
  formatRateLine,
  rateUnavailableNote,
  shownCurrency,
  usableRate,
  type FormatOptions,
} from './format';
export { currencyStore } from './currencyStore';
export { useCurrency, type CurrencyView } from './useCurrency';
