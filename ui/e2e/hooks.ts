// The set-up most journey files share: the end-to-end build and the mock rate service for the
// whole file, and a fresh browser for each journey.
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import type { Page } from 'playwright-core';
import { serveE2eWeb, type AppServer } from './appServer';
import { openBrowser, type Session } from './browser';
import { startRateServer, type RateServer } from './rateServer';

export interface Journey {
  server: AppServer;
  session: Session;
  page: Page;
}

/** Registers the hooks; `opened` receives each journey's server, browser and page before it runs. */
export function useJourneys(opened: (journey: Journey) => void): void {
  let server: AppServer;
  let rates: RateServer;
  let session: Session;
  beforeAll(async () => {
    server = await serveE2eWeb();
    rates = await startRateServer();
  });
  afterAll(async () => {
    await rates.close();
    await server.close();
  });
  beforeEach(async () => {
    session = await openBrowser();
    opened({ server, session, page: session.page });
  });
  afterEach(async () => {
    await session.close();
  });
}
