// Product suggestions from the shop's own recommendation endpoint (the `ai_endpoint` setting). It
// runs beside the till and must never hold it up: every failure ends in null and one console line.
import { settingsStore } from '../data/settingsStore';
import { invokeHost, isHostPresent } from '../platform/host';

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

// The host command that makes the request for the desktop window, whose page policy cannot
// name an address typed into the settings.
export const RECOMMENDATION_COMMAND = 'post_recommendation_request';

interface EndpointReply {
  status: number;
  text: string;
}

async function postThroughBrowser(url: URL, body: string, timeoutMs: number): Promise<EndpointReply> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(new Error(`AI Engine timed out after ${timeoutMs} ms`)), timeoutMs);
  try {
    const response = await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body,
      credentials: 'omit',
      signal: abort.signal,
    });
    return { status: response.status, text: await response.text() };
  } finally {
    clearTimeout(timer);
  }
}

// The host keeps its own time limit (the same five seconds) and size limit.
async function postThroughHost(url: URL, body: string): Promise<EndpointReply> {
  const reply = await invokeHost(RECOMMENDATION_COMMAND, { url: url.href, body });
  if (typeof reply !== 'object' || reply === null) throw new Error('AI Engine: unexpected answer from the host');
  const { status, body: text } = reply as { status?: unknown; body?: unknown };
  if (typeof status !== 'number' || typeof text !== 'string')
    throw new Error('AI Engine: unexpected answer from the host');
  return { status, text };
}

export async function fetchRecommendations(
  customerId: number,
  productNames: readonly string[],
  endpoint: string,
  timeoutMs: number = RECOMMENDATION_TIMEOUT_MS,
): Promise<RecommendationAnswer | null> {
  const address = endpoint.trim();
  if (address === '') return null;

  try {
    const url = new URL(address);
    // The address comes from a text setting: only plain web requests leave the till.
    if (url.protocol !== 'http:' && url.protocol !== 'https:')
      throw new Error(`Unsupported endpoint address: ${address}`);
    const body = JSON.stringify({ customer_id: customerId, recent_purchases: productNames });
    const reply = isHostPresent() ? await postThroughHost(url, body) : await postThroughBrowser(url, body, timeoutMs);
    if (reply.status < 200 || reply.status > 299) throw new Error(`AI Engine HTTP error! status: ${reply.status}`);
    const answer: unknown = JSON.parse(reply.text);
    return typeof answer === 'object' && answer !== null && !Array.isArray(answer)
      ? (answer as RecommendationAnswer)
      : null;
  } catch (err) {
    console.error('AI Engine Connection Failed:', err);
    return null;
  }
}

/** The suggested product names of an answer, or null when it carries no such list. */
export function recommendedNames(answer: RecommendationAnswer | null): string[] | null {
  const list = answer?.recommendations;
  if (!Array.isArray(list)) return null;
  return list.filter((name): name is string => typeof name === 'string');
}
