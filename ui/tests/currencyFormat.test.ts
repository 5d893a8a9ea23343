import { describe, expect, it } from 'vitest';
import { loadApp, PINS } from './helpers';
import {
  convertAmount,
  convertAmountRounded,
  currencyNoteLines,
  currencySymbolOf,
  formatAmount,
  formatAmountPlain,
  formatLastUpdated,
  formatRateLine,
  convertedDecimals,
  rateUnavailableNote,
  shownCurrency,
  type FormatState,
} from '../src/shared/currency/format';
import { supportedCurrencies } from '../src/shared/currency/supportedCurrencies';

const rupees: FormatState = { enabled: false, displayCurrency: 'INR', decimalPlaces: 2, rates: {} };
const usd: FormatState = { enabled: true, displayCurrency: 'USD', decimalPlaces: 2, rates: { USD: 0.012 } };
const jpy: FormatState = { enabled: true, displayCurrency: 'JPY', decimalPlaces: 0, rates: { JPY: 1.8 } };
const usdNoRates: FormatState = { enabled: true, displayCurrency: 'USD', decimalPlaces: 2, rates: {} };

describe('formatAmount', () => {
  it.each([
    ['rupee mode, whole rupees with lakh grouping', 123456.5, 0, rupees, '₹1,23,457'],
    ['rupee mode with paise', 123456.5, 2, rupees, '₹1,23,456.50'],
    ['rupee mode, zero', 0, 0, rupees, '₹0'],
    ['rupee mode rounds half away from zero', 99.5, 0, rupees, '₹100'],
    ['rupee mode keeps two decimals', 99.5, 2, rupees, '₹99.50'],
    ['rupee mode, a crore', 12345678, 0, rupees, '₹1,23,45,678'],
    ['USD at 0.012', 1000, 0, usd, '$12.00'],
    ['USD ignores legacy decimals', 1000, 4, usd, '$12.00'],
    ['JPY with no decimals', 1000, 0, jpy, '￥1,800'],
    ['USD with no rate stays in rupees', 1000, 0, usdNoRates, '₹1,000'],
    ['USD with no rate keeps the rupee decimals asked for', 1000, 2, usdNoRates, '₹1,000.00'],
    ['a code outside the list is written as rupees', 1000, 0, { ...usd, displayCurrency: 'XYZ' }, '₹1,000.00'],
  ])('%s', (_name, amount, legacyDecimals, state, expected) => {
    expect(formatAmount(amount, { legacyDecimals }, state)).toBe(expected);
  });
});

describe('formatAmountPlain', () => {
  it.each([
    ['rupee mode', 1180, 0, rupees, 'Rs.1180'],
    ['rupee mode with paise, no grouping', 11800, 2, rupees, 'Rs.11800.00'],
    ['USD', 1000, 0, usd, '$12.00'],
    [
      'EUR with US grouping',
      1234.5,
      0,
      { enabled: true, displayCurrency: 'EUR', decimalPlaces: 2, rates: { EUR: 1 } },
      'EUR 1,234.50',
    ],
    ['GBP', 100, 0, { enabled: true, displayCurrency: 'GBP', decimalPlaces: 2, rates: { GBP: 0.01 } }, 'GBP 1.00'],
    [
      'INR in display mode',
      1180,
      0,
      { enabled: true, displayCurrency: 'INR', decimalPlaces: 2, rates: {} },
      'Rs.1,180.00',
    ],
  ])('%s', (_name, amount, legacyDecimals, state, expected) => {
    expect(formatAmountPlain(amount, { legacyDecimals }, state)).toBe(expected);
  });
});

describe('conversion and rate lines', () => {
  it.each([
    [{ USD: 0.012 }, 'INR', 500, 500],
    [{ USD: 0.012 }, 'USD', 1000, 12],
    [{}, 'USD', 1000, 1000],
    [{ USD: Number.NaN }, 'USD', 1000, 1000],
    [{ USD: Number.POSITIVE_INFINITY }, 'USD', 1000, 1000],
    [{ USD: 0 }, 'USD', 1000, 1000],
    [{ USD: -0.012 }, 'USD', 1000, 1000],
  ])('convertAmount with %j to %s', (rates, code, amount, expected) => {
    expect(convertAmount(amount, rates, code)).toBeCloseTo(expected, 10);
  });

  it.each([
    [{ USD: 0.012 }, 'USD', '1 INR = 0.0120 USD'],
    [{}, 'USD', '1 INR = — USD'],
    [{}, 'INR', '1 INR = 1 INR'],
    [{ USD: 0 }, 'USD', '1 INR = — USD'],
    [{ USD: -1 }, 'USD', '1 INR = — USD'],
  ])('formatRateLine with %j for %s', (rates, code, expected) => {
    expect(formatRateLine(rates, code)).toBe(expected);
  });

  it('rounds converted amounts half up to the decimal places, and leaves rupees alone', () => {
    expect(convertAmountRounded(1234.5678, rupees)).toBe(1234.5678);
    expect(convertAmountRounded(1000, { ...usd, rates: { USD: 0.0123456 } })).toBe(12.35);
    expect(convertAmountRounded(1000, jpy)).toBe(1800);
  });

  it('writes currency notes only when a display currency is on', () => {
    expect(currencyNoteLines(rupees)).toEqual([]);
    const lines = currencyNoteLines(usd, new Date(2024, 0, 2, 15, 4, 5));
    expect(lines.slice(0, 2)).toEqual(['Currency: USD', 'Exchange Rate: 1 INR = 0.0120 USD']);
    expect(lines[2]).toMatch(/^Generated: 2\/1\/2024, 3:04:05\s?pm$/i);
  });

  it.each([
    ['USD', '$'],
    ['INR', '₹'],
    ['EUR', '€'],
    ['NOT-A-CODE', 'NOT-A-CODE'],
  ])('currencySymbolOf(%s)', (code, symbol) => {
    expect(currencySymbolOf(code)).toBe(symbol);
  });

  it('offers 55 currencies, rupee first, each code once', () => {
    expect(supportedCurrencies).toHaveLength(55);
    expect(supportedCurrencies[0]).toEqual({ code: 'INR', name: 'Indian Rupee', locale: 'en-IN' });
    expect(new Set(supportedCurrencies.map((c) => c.code)).size).toBe(55);
    expect(supportedCurrencies.at(-1)).toEqual({ code: 'ISK', name: 'Icelandic Krona', locale: 'is-IS' });
  });
});

describe('a display currency without a usable rate', () => {
  const generated = new Date(2024, 0, 2, 15, 4, 5);
  it.each([
    ['no rates at all', {}],
    ['a rate of zero', { USD: 0 }],
    ['a negative rate', { USD: -0.012 }],
    ['a rate that is not a number', { USD: Number.NaN }],
    ['an endless rate', { USD: Number.POSITIVE_INFINITY }],
    ['only other currencies’ rates', { EUR: 0.011 }],
  ])('%s: amounts, exports and notes stay in rupees and say why', (_name, rates) => {
    const state: FormatState = { enabled: true, displayCurrency: 'USD', decimalPlaces: 2, rates };
    expect(shownCurrency(state)).toBe('INR');
    expect(formatAmount(1000, {}, state)).toBe('₹1,000');
    expect(formatAmount(123456.5, { legacyDecimals: 2 }, state)).toBe('₹1,23,456.50');
    expect(formatAmountPlain(1180, {}, state)).toBe('Rs.1180');
    expect(convertAmountRounded(1234.5678, state)).toBe(1234.5678);
    expect(convertedDecimals(state)).toBe(2);
    expect(formatRateLine(state.rates, 'USD')).toBe('1 INR = — USD');
    expect(rateUnavailableNote(state)).toBe('Exchange rate for USD unavailable; amounts shown in ₹.');
    const lines = currencyNoteLines(state, generated);
    expect(lines.slice(0, 2)).toEqual(['Currency: INR', 'Exchange rate for USD unavailable; amounts shown in ₹.']);
    expect(lines[2]).toMatch(/^Generated: /);
    expect(currencyNoteLines(state, generated, 'Rs.')[1]).toBe(
      'Exchange rate for USD unavailable; amounts shown in Rs..',
    );
  });

  it.each([
    ['rupee mode', rupees, 'INR', null, 2],
    ['USD with its rate', usd, 'USD', null, 2],
    ['JPY with no decimals', jpy, 'JPY', null, 0],
    ['the rupee as display currency', { ...usdNoRates, displayCurrency: 'INR' }, 'INR', null, 2],
  ])('%s needs no such note', (_name, state, shown, note, decimals) => {
    expect(shownCurrency(state)).toBe(shown);
    expect(rateUnavailableNote(state)).toBe(note);
    expect(convertedDecimals(state)).toBe(decimals);
  });
});

describe('formatLastUpdated', () => {
  const now = Date.parse('2024-06-01T12:00:00Z');
  const before = (ms: number) => new Date(now - ms).toISOString();
  it.each([
    [null, 'Never'],
    [before(0), 'Just now'],
    [before(9_999), 'Just now'],
    [before(10_000), '10 seconds ago'],
    [before(59_000), '59 seconds ago'],
    [before(65_000), '1 minute ago'],
    [before(5 * 60_000), '5 minutes ago'],
    [before(60 * 60_000), '1 hour ago'],
    [before(23 * 3_600_000 + 59 * 60_000), '23 hours ago'],
    [before(25 * 3_600_000), '1 day ago'],
    [before(72 * 3_600_000), '3 days ago'],
  ])('%s gives %s', (instant, expected) => {
    expect(formatLastUpdated(instant, now)).toBe(expected);
  });
});

describe('amounts in the core’s notes', () => {
  it('follow the display currency, with paise in rupee mode, once the shell has started', async () => {
    localStorage.setItem('storvane_install', JSON.stringify({ initialPins: PINS }));
    const { core } = await loadApp();
    expect(core.corePorts.formatAmount).toBeUndefined();
    await (await import('../src/app/startup')).startApplication();
    const { useCurrencyState } = await import('../src/shared/currency/currencyState');
    expect(core.corePorts.formatAmount?.(1180)).toBe('₹1,180.00');
    useCurrencyState.setState({ enabled: true, displayCurrency: 'USD', decimalPlaces: 2, rates: { USD: 0.012 } });
    expect(core.corePorts.formatAmount?.(1180)).toBe('$14.16');

    // The ledger note of a sale, written by the core through the port.
    const { cartLineFromProduct } = await import('../src/sales/billing/billingRules');
    const customer = await core.callCore('createCustomer', { name: 'Asha Rao', phone: '9000000001' });
    const [product] = await core.callCore('getAllProducts');
    const line = { ...cartLineFromProduct(product), selling_price: 1000, gst_rate: 18 };
    const bill = await core.callCore('createBill', {
      lines: [line],
      salesmanId: null,
      salesmanName: '',
      commissionPct: 0,
      paymentMode: 'UPI',
      cashReceived: 0,
      customerId: customer.id,
      customerName: customer.name,
    });
    const [earned] = await core.callCore('getAllRewardTransactions', '2000-01-01', '2999-12-31');
    expect(bill.points_earned).toBe(1180);
    expect(earned.note).toMatch(/^Purchase \$14\.16 → \+1180 pts$/);
  });
});
