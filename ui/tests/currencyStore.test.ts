// The rate fetch, its cache and the store's refresh decisions, with a fake rate service and
// fake timers; settings come from a stubbed settings store.
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Answer = { status: number; body: unknown } | 'network-error' | 'hang';

let answers: Answer[];
let requests: string[];

function fakeFetch(url: string, init?: RequestInit): Promise<Response> {
  requests.push(url);
  const next = answers.length > 1 ? answers.shift() : answers[0];
  if (next === undefined || next === 'network-error') return Promise.reject(new TypeError('Failed to fetch'));
  if (next === 'hang') {
    return new Promise((_resolve, reject) => {
      init?.signal?.addEventListener('abort', () =>
        reject(new DOMException('The operation was aborted.', 'AbortError')),
      );
    });
  }
  return Promise.resolve(new Response(JSON.stringify(next.body), { status: next.status }));
}

const OK = { status: 200, body: { result: 'success', base_code: 'INR', rates: { INR: 1, USD: 0.012 } } };

const written: Array<[string, string]> = [];

async function loadStore(settings: Record<string, string> = {}) {
  vi.resetModules();
  vi.doMock('../src/data/settingsStore', async () => {
    const { create } = await import('zustand');
    const defaults: Record<string, string> = {
      currency_dynamic_enabled: 'false',
      currency_display: 'INR',
      currency_decimal_places: '2',
      currency_refresh_interval: '360',
    };
    const useSettingsStore = create(() => ({
      loaded: true,
      get: (key: string) => settings[key] ?? defaults[key],
      setSetting: async (key: string, value: string) => {
        written.push([key, value]);
      },
    }));
    return { useSettingsStore };
  });
  const store = await import('../src/shared/currency/currencyStore');
  const { useCurrencyState } = await import('../src/shared/currency/currencyState');
  const rates = await import('../src/shared/currency/rateService');
  return { ...store, state: () => useCurrencyState.getState(), rates };
}

// Lets pending promise callbacks run without moving the fake clock.
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  answers = [OK];
  requests = [];
  written.length = 0;
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(Date.parse('2024-06-01T12:00:00Z'));
  vi.stubGlobal('fetch', vi.fn(fakeFetch));
});

describe('rate cache', () => {
  it.each([
    ['no entry', null],
    ['invalid JSON', '{oops'],
    ['missing fetchedAt', JSON.stringify({ base: 'INR', rates: { USD: 0.012 }, source: 'x' })],
    ['missing rates', JSON.stringify({ base: 'INR', fetchedAt: '2024-06-01T11:00:00Z' })],
    ['missing base', JSON.stringify({ rates: { USD: 0.012 }, fetchedAt: '2024-06-01T11:00:00Z' })],
    ['not an object', '42'],
  ])('%s counts as no cache: status idle and an immediate refresh', async (_name, stored) => {
    if (stored !== null) localStorage.setItem('storvane_currency_rates_v1', stored);
    answers = ['hang'];
    const { init, state } = await loadStore();
    await init();
    expect(state()).toMatchObject({
      initialized: true,
      status: 'idle',
      lastUpdated: null,
      usingCache: false,
      rates: {},
    });
    expect(state().refreshing).toBe(true);
    expect(requests).toEqual(['https://open.er-api.com/v6/latest/INR']);
  });

  it('a complete cache is used at start and not refreshed while fresh', async () => {
    localStorage.setItem(
      'storvane_currency_rates_v1',
      JSON.stringify({
        base: 'INR',
        rates: { USD: 0.011 },
        fetchedAt: '2024-06-01T11:00:00.000Z',
        source: 'open.er-api.com',
      }),
    );
    const { init, state } = await loadStore();
    await init();
    expect(state()).toMatchObject({
      status: 'cached',
      usingCache: true,
      rates: { USD: 0.011 },
      lastUpdated: '2024-06-01T11:00:00.000Z',
    });
    expect(requests).toEqual([]);
  });
});

describe('refresh', () => {
  it('a successful fetch connects and writes the cache', async () => {
    const { refreshNow, state } = await loadStore();
    await refreshNow();
    expect(state()).toMatchObject({ status: 'connected', usingCache: false, refreshing: false, rates: { USD: 0.012 } });
    expect(state().lastUpdated).toBe('2024-06-01T12:00:00.000Z');
    const cached: unknown = JSON.parse(localStorage.getItem('storvane_currency_rates_v1') as string);
    expect(cached).toEqual({
      base: 'INR',
      rates: { INR: 1, USD: 0.012 },
      fetchedAt: '2024-06-01T12:00:00.000Z',
      source: 'open.er-api.com',
    });
  });

  it('retries once 1.5 s after a failure', async () => {
    answers = ['network-error', OK];
    const { refreshNow, state } = await loadStore();
    const done = refreshNow();
    await settle();
    expect(requests).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1_499);
    expect(requests).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(requests).toHaveLength(2);
    expect(state().status).toBe('connected');
  });

  it.each([
    ['an error status', { status: 503, body: {} }],
    ['an error result', { status: 200, body: { result: 'error', 'error-type': 'unsupported-code' } }],
    ['an answer without rates', { status: 200, body: { result: 'success' } }],
    ['no answer within 8 s', 'hang' as const],
  ])('after %s twice, with a cache: the cached rates, status cached', async (_name, answer) => {
    localStorage.setItem(
      'storvane_currency_rates_v1',
      JSON.stringify({ base: 'INR', rates: { USD: 0.011 }, fetchedAt: '2024-05-01T00:00:00.000Z', source: 'x' }),
    );
    answers = [answer];
    const { refreshNow, state } = await loadStore();
    const done = refreshNow();
    await vi.advanceTimersByTimeAsync(8_000 + 1_500 + 8_000);
    await done;
    expect(requests).toHaveLength(2);
    expect(state()).toMatchObject({
      status: 'cached',
      usingCache: true,
      rates: { USD: 0.011 },
      lastUpdated: '2024-05-01T00:00:00.000Z',
    });
  });

  it('after two failures without a cache: the rupee-only fallback, status offline, nothing cached', async () => {
    answers = ['network-error'];
    const { refreshNow, state } = await loadStore();
    const done = refreshNow();
    await vi.advanceTimersByTimeAsync(1_500);
    await done;
    expect(state()).toMatchObject({
      status: 'offline',
      usingCache: true,
      rates: { INR: 1 },
      lastUpdated: '2024-06-01T12:00:01.500Z',
    });
    expect(localStorage.getItem('storvane_currency_rates_v1')).toBeNull();
  });

  it('a refresh while one runs does nothing', async () => {
    answers = ['hang'];
    const { refreshNow } = await loadStore();
    void refreshNow();
    void refreshNow();
    await settle();
    expect(requests).toHaveLength(1);
  });

  it('the fetch error texts', async () => {
    const { rates } = await loadStore();
    answers = [{ status: 500, body: {} }];
    await expect(rates.fetchRates('INR')).rejects.toThrow('Exchange rate API responded 500');
    answers = [{ status: 200, body: { result: 'error' } }];
    await expect(rates.fetchRates('INR')).rejects.toThrow('Exchange rate API returned an error result');
  });
});

describe('init and the minute check', () => {
  it('reads the four settings; a blank currency is rupees and a zero interval is six hours', async () => {
    answers = ['hang'];
    const { init, state } = await loadStore({
      currency_dynamic_enabled: 'true',
      currency_display: '',
      currency_decimal_places: '0',
      currency_refresh_interval: '0',
    });
    await init();
    expect(state()).toMatchObject({
      enabled: true,
      displayCurrency: 'INR',
      decimalPlaces: 0,
      refreshIntervalMinutes: 360,
    });
  });

  it.each([
    ['abc', 'abc', 2, 360],
    ['', '', 2, 360],
    ['3', '60', 3, 60],
  ])('decimal places %j and interval %j read as %i and %i', async (places, interval, decimals, minutes) => {
    answers = ['hang'];
    const { init, state } = await loadStore({ currency_decimal_places: places, currency_refresh_interval: interval });
    await init();
    expect(state()).toMatchObject({ decimalPlaces: decimals, refreshIntervalMinutes: minutes });
  });

  it('with a 60-minute interval, rates 59 minutes old wait; the first check at 60 minutes refreshes', async () => {
    localStorage.setItem(
      'storvane_currency_rates_v1',
      JSON.stringify({ base: 'INR', rates: { USD: 0.011 }, fetchedAt: '2024-06-01T11:01:00.000Z', source: 'x' }),
    );
    const { init, state } = await loadStore({ currency_refresh_interval: '60' });
    await init();
    expect(requests).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(requests).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(requests).toHaveLength(1);
    expect(state().status).toBe('connected');
  });

  it('init runs once per page', async () => {
    const { init, state } = await loadStore();
    await init();
    await init();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(requests).toHaveLength(1);
    expect(state().status).toBe('connected');
  });
});

describe('setters', () => {
  it('change the state at once and write the settings as text', async () => {
    answers = ['hang'];
    const s = await loadStore();
    s.setDisplayCurrency('JPY');
    s.setDecimalPlaces(0);
    s.setRefreshInterval(720);
    s.setEnabled(true);
    expect(s.state()).toMatchObject({
      displayCurrency: 'JPY',
      decimalPlaces: 0,
      refreshIntervalMinutes: 720,
      enabled: true,
    });
    expect(written).toEqual([
      ['currency_display', 'JPY'],
      ['currency_decimal_places', '0'],
      ['currency_refresh_interval', '720'],
      ['currency_dynamic_enabled', 'true'],
    ]);
    // Switching on with no rates yet fetches them.
    expect(requests).toHaveLength(1);
  });
});
