// The policy of the served browser build: which recommendation endpoints STORVANE_AI_ORIGINS
// admits, and that only they join the exchange-rate service in connect-src.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { contentSecurityPolicy, parseAiOrigins, serveWeb } from '../../scripts/serve-web.mjs';

const connectSrc = (policy: string) => policy.split('; ').find((d) => d.startsWith('connect-src '));

describe('STORVANE_AI_ORIGINS', () => {
  it.each([
    { text: undefined, origins: [] },
    { text: '  ', origins: [] },
    { text: 'http://127.0.0.1:8000/recommend', origins: ['http://127.0.0.1:8000'] },
    {
      text: 'HTTPS://Shop.Example:443/ai?x=1, http://[::1]:9000  http://127.0.0.1:8000,http://127.0.0.1:8000/other',
      origins: ['https://shop.example', 'http://[::1]:9000', 'http://127.0.0.1:8000'],
    },
    { text: 'http://bücher.example:8080', origins: ['http://xn--bcher-kva.example:8080'] },
  ])('reads $text as $origins', ({ text, origins }) => {
    expect(parseAiOrigins(text)).toEqual(origins);
  });

  it.each([
    { text: 'ftp://127.0.0.1/', error: '"ftp://127.0.0.1/" is not an http or https address' },
    { text: 'http://ok.example file:///etc/passwd', error: '"file:///etc/passwd" is not an http or https address' },
    { text: "'self'", error: `"'self'" is not a web address` },
    { text: '127.0.0.1:8000', error: '"127.0.0.1:8000" is not a web address' },
    { text: 'localhost', error: '"localhost" is not a web address' },
    // Would end the directive or widen it to every host.
    { text: 'http://a;script-src', error: 'does not name a plain host' },
    { text: 'https://*.example.com', error: 'does not name a plain host' },
  ])('refuses $text', ({ text, error }) => {
    expect(() => parseAiOrigins(text)).toThrow(error);
  });

  it('names the origins in connect-src beside the page and the rates service, nowhere else', () => {
    const policy = contentSecurityPolicy(undefined, ['http://127.0.0.1:8000', 'https://shop.example']);
    expect(connectSrc(policy)).toBe(
      "connect-src 'self' https://open.er-api.com http://127.0.0.1:8000 https://shop.example",
    );
    expect(policy.replace(/connect-src [^;]*/, '')).toBe(contentSecurityPolicy().replace(/connect-src [^;]*/, ''));
    expect(connectSrc(contentSecurityPolicy('https://rates.test'))).toBe("connect-src 'self' https://rates.test");
  });

  it('the served entry page carries them', async () => {
    const root = await mkdtemp(join(tmpdir(), 'sv-serve-'));
    await writeFile(join(root, 'index.html'), '<!doctype html><title>Storvane</title>');
    const servers = [
      await serveWeb(root, { policy: true, aiOrigins: ['http://127.0.0.1:8000'] }),
      await serveWeb(root, { policy: true }),
    ];
    try {
      const headers = await Promise.all(
        servers.map(async (server) => {
          const response = await fetch(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
          await response.text();
          return connectSrc(response.headers.get('content-security-policy') ?? '');
        }),
      );
      expect(headers).toEqual([
        "connect-src 'self' https://open.er-api.com http://127.0.0.1:8000",
        "connect-src 'self' https://open.er-api.com",
      ]);
    } finally {
      await Promise.all(servers.map((server) => new Promise((done) => server.close(done))));
      await rm(root, { recursive: true });
    }
  });
});
