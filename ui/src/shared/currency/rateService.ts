// Exchange rates against the rupee from the rate service, with a cache in key-value storage and a
// rupee-only result when neither answers. The service's origin is fixed at build time; the host's
// content-security policy admits that origin and no other.
import type { Rates } from './currencyState';

export const RATES_ORIGIN: string = import.meta.env.VITE_RATES_ORIGIN || 'https://open.er-api.com';
export const RATES_SOURCE = new URL(RATES_ORIGIN).host;
export const RATE_CACHE_KEY = 'storvane_currency_rates_v1';
export const FETCH_TIMEOUT_MS = 8_000;
export const RETRY_DELAY_MS = 1_500;

export interface RateResult {
  base: string;
  rates: Rates;
  fetchedAt: string;
  source: string;
}

export interface LoadedRates {
  result: RateResult;
  fromCache: boolean;
  error?: string;
}

interface ServiceAnswer {
  result?: unknown;
  base_code?: unknown;
  rates?: unknown;
}

function isRates(value: unknown): value is Rates {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export async function fetchRates(base: string, signal?: AbortSignal): Promise<RateResult> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), FETCH_TIMEOUT_MS);
  const forward = () => controller.abort();
  signal?.addEventListener('abort', forward);
  if (signal?.aborted) controller.abort();
  try {
    const response = await fetch(`${RATES_ORIGIN}/v6/latest/${base}`, { signal: controller.signal });
    if (!response.ok) throw new Error(`Exchange rate API responded ${response.status}`);
    const answer = (await response.json()) as ServiceAnswer | null;
    if (answer?.result !== 'success' || !isRates(answer.rates)) {
      throw new Error('Exchange rate API returned an error result');
    }
    return {
      base: typeof answer.base_code === 'string' ? answer.base_code : 'INR',
      rates: answer.rates,
      fetchedAt: new Date().toISOString(),
      source: RATES_SOURCE,
    };
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener('abort', forward);
  }
}

/** The cached result, or null unless it parses and has rates, base and fetchedAt. */
export function readRateCache(): RateResult | null {
  try {
    const text = localStorage.getItem(RATE_CACHE_KEY);
    if (text === null) return null;
    const value = JSON.parse(text) as Partial<RateResult> | null;
    if (!value || !isRates(value.rates) || typeof value.base !== 'string' || typeof value.fetchedAt !== 'string') {
      return null;
    }
    if (!value.base || !value.fetchedAt) return null;
    return { base: value.base, rates: value.rates, fetchedAt: value.fetchedAt, source: String(value.source ?? '') };
  } catch {
    return null;
  }
}

export function writeRateCache(result: RateResult): void {
  try {
    localStorage.setItem(RATE_CACHE_KEY, JSON.stringify(result));
  } catch {
    // a full or unavailable storage only costs the next start its cached rates
  }
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function messageOf(err: unknown): string {
  const text = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
  return text || 'Exchange rate API unavailable';
}

export async function loadRatesWithFallback(): Promise<LoadedRates> {
  let failure: unknown;
  for (let attempt = 0; attempt < 2; attempt++) {
    if (attempt > 0) await wait(RETRY_DELAY_MS);
    try {
      const result = await fetchRates('INR');
      writeRateCache(result);
      return { result, fromCache: false };
    } catch (err) {
      failure = err;
    }
  }
  const error = messageOf(failure);
  const cachedResult = readRateCache();
  if (cachedResult) return { result: cachedResult, fromCache: true, error };
  return {
    result: { base: 'INR', rates: { INR: 1 }, fetchedAt: new Date().toISOString(), source: 'fallback' },
    fromCache: true,
    error,
  };
}
