// Product suggestions from the shop's own recommendation endpoint (the `ai_endpoint` setting). It
// runs beside the till and must never hold it up: every failure ends in null and one console line.
import { settingsStore } from '../data/settingsStore';

/** The endpoint's decoded answer; only `recommendations` (product names) is relied on. */
export interface RecommendationAnswer {
  recommendations?: unknown;
  [field: string]: unknown;
}

// An endpoint that never answers would otherwise keep the request open for as long as the
// connection lives; a late answer is of no use to the cart it was asked for.
export const RECOMMENDATION_TIMEOUT_MS = 5_000;

/** The configured endpoint address, empty when none is set. */
export function recommendationEndpoint(): string {
  return settingsStore.get('ai_endpoint') ?? '';
}

export async function fetchRecommendations(
  customerId: number,
  productNames: readonly string[],
  endpoint: string,
  timeoutMs: number = RECOMMENDATION_TIMEOUT_MS,
): Promise<RecommendationAnswer | null> {
  const address = endpoint.trim();
  if (address === '') return null;

  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(new Error(`AI Engine timed out after ${timeoutMs} ms`)), timeoutMs);
  try {
    const url = new URL(address);
    // The address comes from a text setting: only plain web requests leave the till.
    if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new Error(`Unsupported endpoint address: ${address}`);
    const response = await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ customer_id: customerId, recent_purchases: productNames }),
      credentials: 'omit',
      signal: abort.signal,
    });
    if (!response.ok) throw new Error(`AI Engine HTTP error! status: ${response.status}`);
    const answer: unknown = await response.json();
    return typeof answer === 'object' && answer !== null && !Array.isArray(answer) ? (answer as RecommendationAnswer) : null;
  } catch (err) {
    console.error('AI Engine Connection Failed:', err);
    return null;
  } finally {
    clearTimeout(timer);
  }
}

/** The suggested product names of an answer, or null when it carries no such list. */
export function recommendedNames(answer: RecommendationAnswer | null): string[] | null {
  const list = answer?.recommendations;
  if (!Array.isArray(list)) return null;
  return list.filter((name): name is string => typeof name === 'string');
}
