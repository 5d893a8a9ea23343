// The display currency against a stand-in rate service on loopback: connected, cached once the
// service stops, and the rupee-only fall-back on a fresh start with no service.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { E2E_WEB_ROOT, serveE2eWeb } from './appServer';
import { openBrowser, type Session } from './browser';
import { startRateServer, type RateServer } from './rateServer';
import { waitForSavedSetting } from './image';
import { E2E_RATES_ORIGIN } from './ratesOrigin';
import { WEB_ROOT } from './server';
import { firstStart, PINS, SHOTS, signInAs, waitForPath } from './journey';

let server: Awaited<ReturnType<typeof serveE2eWeb>>;
let rates: RateServer | null;
let session: Session;
let page: Page;

beforeAll(async () => {
  server = await serveE2eWeb();
});
afterAll(async () => {
  await rates?.close();
  await server.close();
});
beforeEach(async () => {
  session = await openBrowser();
  page = session.page;
});
afterEach(async () => {
  await session.close();
});

const card = () => page.locator('section', { has: page.getByRole('heading', { name: '🌍 Currency Management' }) });
const status = () => card().locator('.rate-status');
const rateLine = () => card().locator('.rate-line');
const updated = () => card().locator('.rate-updated');

async function openCurrencyCard() {
  await page.keyboard.press('Control+x');
  await waitForPath(page, '/settings');
  await card().waitFor();
}

describe('display currency', () => {
  it('connects to the rate service, then keeps the cached rates once it stops', async () => {
    rates = await startRateServer();
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    await openCurrencyCard();
    // Signing in starts the first refresh; the rates arrive whether or not conversion is on.
    await page.waitForFunction(() => document.querySelector('.rate-status')?.textContent === '🟢 Connected');
    expect(rates.requests).toEqual(['/v6/latest/INR']);
    expect(await rateLine().textContent()).toBe('1 INR = 1 INR');

    const choice = card().getByRole('combobox').first();
    expect(await choice.isDisabled()).toBe(true);
    await card().getByRole('switch').check();
    await choice.selectOption('USD');
    expect(await choice.locator('option').count()).toBe(55);
    expect(await choice.locator('option:checked').textContent()).toBe('USD — US Dollar');
    expect(await rateLine().textContent()).toBe('1 INR = 0.0120 USD');
    expect(await updated().textContent()).toBe('Updated Just now');
    await page.screenshot({ path: `${SHOTS}currency-connected.png` });
    const cache: unknown = JSON.parse(
      (await page.evaluate(() => localStorage.getItem('storvane_currency_rates_v1'))) as string,
    );
    expect(cache).toMatchObject({ base: 'INR', rates: { USD: 0.012 }, source: '127.0.0.1:47615' });

    await rates.close();
    rates = null;
    await card().getByRole('button', { name: 'Refresh Now' }).click();
    await card().getByRole('button', { name: 'Refreshing...' }).waitFor();
    await card().getByRole('button', { name: 'Refresh Now' }).waitFor();
    expect(await status().textContent()).toBe('🔴 Offline');
    expect(await rateLine().textContent()).toBe('1 INR = 0.0120 USD');
    expect(await updated().textContent()).toBe('Updated Just now — Using Cached Exchange Rate');
    await page.screenshot({ path: `${SHOTS}currency-cached.png` });

    // After a restart of the page: the same settings and the cached rates, still fresh.
    await waitForSavedSetting(page, 'currency_display', 'USD');
    await page.reload();
    await card().waitFor();
    expect(await card().getByRole('switch').isChecked()).toBe(true);
    expect(await rateLine().textContent()).toBe('1 INR = 0.0120 USD');
    expect(await status().textContent()).toBe('🔴 Offline');
    expect(await updated().textContent()).toMatch(/ — Using Cached Exchange Rate$/);

    // JPY with no decimals is kept across a reload too.
    await card().getByRole('combobox').nth(2).selectOption('0');
    await waitForSavedSetting(page, 'currency_decimal_places', '0');
    await page.reload();
    await card().waitFor();
    expect(await card().getByRole('combobox').nth(2).inputValue()).toBe('0');
  });

  it('falls back to rupees only on a fresh start with no service and no cache', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    await openCurrencyCard();
    // Two attempts 1.5 s apart, then the fall-back.
    await page.waitForFunction(
      () => document.querySelector('.rate-updated')?.textContent?.includes('Using Cached'),
      null,
      {
        timeout: 30_000,
      },
    );
    expect(await status().textContent()).toBe('🔴 Offline');
    await card().getByRole('switch').check();
    await card().getByRole('combobox').first().selectOption('USD');
    expect(await rateLine().textContent()).toBe('1 INR = — USD');
    // Without a rate the amounts stay rupees, and the card says so.
    await card().getByText('Exchange rate for USD unavailable; amounts shown in ₹.').waitFor();
    expect(await page.evaluate(() => localStorage.getItem('storvane_currency_rates_v1'))).toBeNull();
    await page.screenshot({ path: `${SHOTS}currency-offline.png` });
    await page.keyboard.press('Control+d');
    await waitForPath(page, '/dashboard');
    const revenue = page.getByRole('article', { name: 'Total Revenue (Today)' });
    await page.waitForFunction(
      () => document.querySelector('[aria-label="Total Revenue (Today)"] .stat-card-value')?.textContent === '₹0',
    );
    expect(await revenue.textContent()).not.toContain('$');
  });

  it('the release build asks only the public rate service; the test build only the loopback one', () => {
    const scripts = (root: string) =>
      readdirSync(join(root, 'assets'))
        .filter((f) => f.endsWith('.js'))
        .map((f) => readFileSync(join(root, 'assets', f), 'utf8'))
        .join('\n');
    const release = scripts(WEB_ROOT);
    expect(release).toContain('https://open.er-api.com');
    expect(release).not.toContain(E2E_RATES_ORIGIN);
    const e2e = scripts(E2E_WEB_ROOT);
    expect(e2e).toContain(E2E_RATES_ORIGIN);
    expect(e2e).not.toContain('https://open.er-api.com');
  });
});
