// The end-to-end build (build/web-e2e) on loopback with the host's content-security policy,
// whose rate origin is the mock service's; the release build keeps the public one.
import type { AddressInfo } from 'node:net';
import { fileURLToPath } from 'node:url';
import { serveWeb } from '../../scripts/serve-web.mjs';
import { E2E_RATES_ORIGIN } from './ratesOrigin';

export const E2E_WEB_ROOT = fileURLToPath(new URL('../../build/web-e2e', import.meta.url));

export type AppServer = { url: string; close(): Promise<void> };

/** `aiOrigins` names recommendation endpoints the page may reach, as the served run mode does. */
export async function serveE2eWeb(aiOrigins: readonly string[] = []): Promise<AppServer> {
  const server = await serveWeb(E2E_WEB_ROOT, { policy: true, ratesOrigin: E2E_RATES_ORIGIN, aiOrigins });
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
