// The end-to-end build (build/web-e2e) on loopback with the host's content-security policy,
// whose rate origin is the mock service's; the release build keeps the public one.
import type { AddressInfo } from 'node:net';
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { contentSecurityPolicy } from '../../scripts/serve-web.mjs';
import { E2E_RATES_ORIGIN } from './ratesOrigin';

export const E2E_WEB_ROOT = fileURLToPath(new URL('../../build/web-e2e', import.meta.url));

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.jpg': 'image/jpeg',
  '.png': 'image/png',
};

export async function serveE2eWeb(): Promise<{ url: string; close(): Promise<void> }> {
  const policy = contentSecurityPolicy(E2E_RATES_ORIGIN);
  const server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
      let file = normalize(join(E2E_WEB_ROOT, path));
      if (file !== E2E_WEB_ROOT && !file.startsWith(E2E_WEB_ROOT + sep)) throw new Error('outside');
      if ((await stat(file).catch(() => null))?.isFile() !== true) file = join(E2E_WEB_ROOT, 'index.html');
      const type = TYPES[extname(file)] ?? 'application/octet-stream';
      const headers: Record<string, string> = { 'Content-Type': type, 'Cache-Control': 'no-store' };
      if (type.startsWith('text/html')) headers['Content-Security-Policy'] = policy;
      res.writeHead(200, headers).end(await readFile(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', () => resolve()));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
