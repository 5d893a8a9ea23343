// The built interface on loopback, with the host's content-security policy, so policy
// violations show up in the end-to-end tests.
import type { AddressInfo } from 'node:net';
import { fileURLToPath } from 'node:url';
import { serveWeb as serve } from '../../scripts/serve-web.mjs';

export const WEB_ROOT = fileURLToPath(new URL('../../build/web', import.meta.url));

export async function serveWeb(): Promise<{ url: string; close(): Promise<void> }> {
  const server = await serve(WEB_ROOT, { policy: true });
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
