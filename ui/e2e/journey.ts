// Steps that many journeys share: first start, signing in on the keypad, reading the screen.
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';

export const SHOTS = fileURLToPath(new URL('../../build/e2e/', import.meta.url));
mkdirSync(SHOTS, { recursive: true });

export const PINS = { owner: '1111', admin: '2222', cashier: '3333' } as const;

/** First start: the three initial PINs, then the sign-in screen. */
export async function firstStart(page: Page, url: string): Promise<void> {
  await page.goto(url);
  await page.getByRole('heading', { name: 'Set up Storvane' }).waitFor();
  await page.getByLabel('Owner PIN').fill(PINS.owner);
  await page.getByLabel('Admin PIN').fill(PINS.admin);
  await page.getByLabel('Cashier PIN').fill(PINS.cashier);
  await page.getByRole('button', { name: 'Save PINs' }).click();
  await signInScreen(page).waitFor();
}

export const signInScreen = (page: Page) => page.getByText('Secure Authentication Portal');

export async function typeOnKeypad(page: Page, digits: string): Promise<void> {
  for (const d of digits) await page.getByRole('button', { name: d, exact: true }).click();
}

export async function signIn(page: Page, pin: string): Promise<void> {
  await typeOnKeypad(page, pin);
  await page.getByRole('button', { name: 'SIGN IN' }).click();
}

/** Signs in and waits for the layout. */
export async function signInAs(page: Page, pin: string): Promise<void> {
  await signIn(page, pin);
  await page.locator('.topbar').waitFor();
}

export const title = (page: Page) => page.locator('.topbar-title h1');
export const hashPath = (page: Page) => page.evaluate(() => location.hash.replace(/^#/, ''));

/** Waits until the address (the part after '#') is the given one. */
export async function waitForPath(page: Page, path: string): Promise<void> {
  await page.waitForFunction((p) => location.hash === `#${p}`, path);
}

/** Waits until the top bar shows exactly this title: the address alone changes before the screen is drawn. */
export async function waitForTitle(page: Page, label: string): Promise<void> {
  await page.waitForFunction((l) => document.querySelector('.topbar-title h1')?.textContent === l, label);
}

/** Waits for the address and for the screen's title in the top bar. */
export async function waitForScreen(page: Page, path: string, label: string): Promise<void> {
  await waitForPath(page, path);
  await waitForTitle(page, label);
}

/** At the till: one Amul Butter found by the search, paid in cash with ₹500, saved with Ctrl+S. */
export async function sellOneButterForCash(page: Page): Promise<void> {
  await page.keyboard.press('Control+b');
  await waitForTitle(page, 'Billing');
  await page.getByRole('textbox', { name: 'Search products' }).fill('amul');
  await page
    .getByRole('listbox', { name: 'Product results' })
    .getByRole('option', { name: /Amul Butter/ })
    .click();
  await page.getByLabel('Cash Tendered').fill('500');
  await page.keyboard.press('Control+s');
}

export async function toastTexts(page: Page): Promise<string[]> {
  return page.locator('.toast').allTextContents();
}

export const errorsIn = (lines: Array<{ type: string; text: string }>) =>
  lines.filter((l) => l.type === 'error' || l.type === 'pageerror');
