// The recommendation call against a stubbed fetch and a fake host bridge: what is sent, what comes
// back, and that every failure ends in null with one console line.
import { describe, expect, it, vi } from 'vitest';
import type { StorvaneHost } from '../src/platform/host';
import {
  fetchRecommendations,
  RECOMMENDATION_COMMAND,
  RECOMMENDATION_TIMEOUT_MS,
  recommendedNames,
} from '../src/sales/recommendations';

const ENDPOINT = 'http://127.0.0.1:8000/recommend';

function stubFetch(answer: (url: URL | RequestInfo, init: RequestInit) => Promise<Response>) {
  const fetchMock = vi.fn(answer);
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

const failureLines = () =>
  vi.mocked(console.error).mock.calls.filter((call) => call[0] === 'AI Engine Connection Failed:');

describe('fetchRecommendations', () => {
  it('posts the customer id and the product names as JSON and returns the decoded answer', async () => {
    const answer = { recommendations: ['Toor Dal 1kg', 'Ghee 500ml'], model: 'v2' };
    const fetchMock = stubFetch(async () => Response.json(answer));

    expect(await fetchRecommendations(99, ['Basmati Rice 5kg', 'Sugar 1kg'], ENDPOINT)).toEqual(answer);

    expect(fetchMock).toHaveBeenCalledOnce();
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBeInstanceOf(URL);
    expect((url as URL).href).toBe(ENDPOINT);
    expect(init.method).toBe('POST');
    expect(new Headers(init.headers).get('Content-Type')).toBe('application/json');
    expect(init.body).toBeTypeOf('string');
    expect(JSON.parse(init.body as string)).toEqual({
      customer_id: 99,
      recent_purchases: ['Basmati Rice 5kg', 'Sugar 1kg'],
    });
    expect(failureLines()).toEqual([]);
  });

  it.each(['', '   '])('makes no request for the empty endpoint %j', async (endpoint) => {
    const fetchMock = stubFetch(async () => Response.json({ recommendations: [] }));
    expect(await fetchRecommendations(99, ['Sugar 1kg'], endpoint)).toBeNull();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each([
    {
      name: 'status 500',
      respond: async () => new Response('boom', { status: 500 }),
      error: /AI Engine HTTP error! status: 500/,
    },
    { name: 'status 404', respond: async () => new Response('', { status: 404 }), error: /status: 404/ },
    {
      name: 'a body that is not JSON',
      respond: async () => new Response('<html>ok</html>', { status: 200 }),
      error: /JSON/,
    },
    {
      name: 'a network failure',
      respond: async () => Promise.reject(new TypeError('Failed to fetch')),
      error: /Failed to fetch/,
    },
  ])('returns null and logs the error on $name', async ({ respond, error }) => {
    stubFetch(respond);
    expect(await fetchRecommendations(99, ['Sugar 1kg'], ENDPOINT)).toBeNull();
    const lines = failureLines();
    expect(lines).toHaveLength(1);
    expect(String(lines[0][1])).toMatch(error);
  });

  it('refuses an address that is not a web address, without a request', async () => {
    const fetchMock = stubFetch(async () => Response.json({}));
    for (const endpoint of ['file:///etc/passwd', 'javascript:alert(1)', 'not a url']) {
      expect(await fetchRecommendations(99, [], endpoint)).toBeNull();
    }
    expect(fetchMock).not.toHaveBeenCalled();
    expect(failureLines()).toHaveLength(3);
  });

  it('gives up on an endpoint that does not answer in time', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let signal: AbortSignal | undefined;
    stubFetch(
      (_url, init) =>
        new Promise<Response>((_resolve, reject) => {
          signal = init.signal ?? undefined;
          signal?.addEventListener('abort', () => reject(signal?.reason as Error));
        }),
    );
    let settled = false;
    const result = fetchRecommendations(99, ['Sugar 1kg'], ENDPOINT).finally(() => (settled = true));

    await vi.advanceTimersByTimeAsync(RECOMMENDATION_TIMEOUT_MS - 1);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toBeNull();
    expect(signal?.aborted).toBe(true);
    expect(String(failureLines()[0][1])).toMatch(/timed out/);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('clears its timer once an answer arrives', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    stubFetch(async () => Response.json({ recommendations: ['Salt'] }));
    expect(await fetchRecommendations(99, [], ENDPOINT, 1_000)).toEqual({ recommendations: ['Salt'] });
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    { body: [1, 2], expected: null },
    { body: 'text', expected: null },
    { body: null, expected: null },
  ])('treats the JSON answer $body, which is not an object, as none', async ({ body, expected }) => {
    stubFetch(async () => Response.json(body));
    expect(await fetchRecommendations(99, [], ENDPOINT)).toBe(expected);
  });
});

describe('fetchRecommendations inside the desktop host', () => {
  interface Call {
    command: string;
    args: Record<string, unknown>;
  }

  // A bridge that records each call and answers with `reply`; fetch is never the way out.
  function fakeHost(reply: () => Promise<unknown>) {
    const calls: Call[] = [];
    const host: StorvaneHost = {
      invoke: async (command, args) => {
        calls.push({ command, args });
        return reply();
      },
    };
    vi.stubGlobal('__STORVANE_HOST__', host);
    const fetchMock = stubFetch(async () => Response.json({ recommendations: ['from fetch'] }));
    return { calls, fetchMock };
  }

  const answer = { recommendations: ['Toor Dal 1kg', 'Ghee 500ml'] };

  it.each([
    {
      name: 'status 200 with recommendations',
      reply: { status: 200, body: JSON.stringify(answer) },
      result: answer,
      error: null,
    },
    { name: 'status 204 with a JSON body', reply: { status: 204, body: '{}' }, result: {}, error: null },
    {
      name: 'status 500',
      reply: { status: 500, body: 'boom' },
      result: null,
      error: /^Error: AI Engine HTTP error! status: 500$/,
    },
    { name: 'status 302', reply: { status: 302, body: '' }, result: null, error: /status: 302/ },
    { name: 'a body that is not JSON', reply: { status: 200, body: '<html>ok</html>' }, result: null, error: /JSON/ },
    {
      name: 'the bridge throwing',
      reply: new Error('No answer within 5000 ms'),
      result: null,
      error: /No answer within 5000 ms/,
    },
    {
      name: 'a reply of the wrong shape',
      reply: { status: '200', body: '{}' },
      result: null,
      error: /unexpected answer/,
    },
    { name: 'no reply at all', reply: null, result: null, error: /unexpected answer/ },
  ])('$name', async ({ reply, result, error }) => {
    const { calls, fetchMock } = fakeHost(async () => (reply instanceof Error ? Promise.reject(reply) : reply));

    expect(await fetchRecommendations(99, ['Basmati Rice 5kg', 'Sugar 1kg'], ` ${ENDPOINT} `)).toEqual(result);

    expect(fetchMock).not.toHaveBeenCalled();
    expect(calls).toHaveLength(1);
    expect(calls[0].command).toBe(RECOMMENDATION_COMMAND);
    expect(calls[0].args.url).toBe(ENDPOINT);
    expect(JSON.parse(String(calls[0].args.body))).toEqual({
      customer_id: 99,
      recent_purchases: ['Basmati Rice 5kg', 'Sugar 1kg'],
    });
    const lines = failureLines();
    if (error === null) {
      expect(lines).toEqual([]);
    } else {
      expect(lines).toHaveLength(1);
      expect(String(lines[0][1])).toMatch(error);
    }
  });

  it('refuses an address that is not a web address before asking the host', async () => {
    const { calls } = fakeHost(async () => ({ status: 200, body: '{}' }));
    for (const endpoint of ['file:///etc/passwd', 'ftp://127.0.0.1/x', 'not a url']) {
      expect(await fetchRecommendations(99, [], endpoint)).toBeNull();
    }
    expect(calls).toEqual([]);
    expect(failureLines()).toHaveLength(3);
  });
});

describe('recommendedNames', () => {
  it.each([
    { answer: { recommendations: ['Salt', 'Jaggery'] }, names: ['Salt', 'Jaggery'] },
    { answer: { recommendations: ['Salt', 3, null, 'Tea'] }, names: ['Salt', 'Tea'] },
    { answer: { recommendations: [] }, names: [] },
    { answer: { recommendations: 'Salt' }, names: null },
    { answer: { other: 1 }, names: null },
    { answer: null, names: null },
  ])('reads $answer as $names', ({ answer, names }) => {
    expect(recommendedNames(answer)).toEqual(names);
  });
});
