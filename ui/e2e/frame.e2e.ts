// Journeys through sign-in, the layout, routes, shortcuts, help, themes and the session.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import type { Session } from './browser';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import {
  errorsIn,
  firstStart,
  hashPath,
  PINS,
  SHOTS,
  signIn,
  signInAs,
  signInScreen,
  title,
  toastTexts,
  typeOnKeypad,
  waitForPath,
  waitForScreen,
  waitForTitle,
} from './journey';

const MENU: Array<[string, string, string]> = [
  ['d', '/dashboard', 'Dashboard'],
  ['b', '/billing', 'Billing'],
  ['i', '/inventory', 'Inventory'],
  ['c', '/customers', 'Customers'],
  ['l', '/loyalty', 'Loyalty'],
  ['e', '/expenses', 'Expenses'],
  ['g', '/gst', 'GST Reports'],
  ['s', '/salesmen', 'Salesmen'],
  ['y', '/labels', 'Label Print'],
  ['r', '/reports', 'Reports'],
  ['p', '/pnl', 'P&L Report'],
  ['m', '/dead-stock', 'Dead Stock'],
  ['x', '/settings', 'Settings'],
];

let server: AppServer;
let session: Session;
let page: Page;

useJourneys((j) => {
  ({ server, session, page } = j);
  // The browser's confirm box answers yes unless a journey says otherwise.
  page.on('dialog', (d) => void (d.type() === 'confirm' ? d.accept() : d.dismiss()));
});

async function go(path: string) {
  await page.evaluate((p) => {
    location.hash = p;
  }, path);
}

async function logOut() {
  await page.locator('.user-button').click();
  await signInScreen(page).waitFor();
}

describe('signing in', () => {
  it('managers land on the dashboard and cashiers on billing; wrong or short PINs are refused; a fifth digit is ignored', async () => {
    await firstStart(page, server.url);
    await page.screenshot({ path: `${SHOTS}sign-in-light.png` });

    await signIn(page, '9999');
    await page.getByText('Invalid PIN').waitFor();
    expect(await page.locator('.pin-dot.filled').count()).toBe(0);

    await signIn(page, '111');
    await page.locator('.toast-error').nth(1).waitFor();
    expect(await toastTexts(page)).toEqual(['Invalid PIN', 'Invalid PIN']);
    // Both go about three seconds after they came.
    await page.waitForFunction(() => document.querySelectorAll('.toast').length === 0);

    // Five digits keep the first four: 1111 then 2 is the owner's PIN.
    await typeOnKeypad(page, '11112');
    expect(await page.locator('.pin-dot.filled').count()).toBe(4);
    await page.getByRole('button', { name: 'SIGN IN' }).click();
    await waitForScreen(page, '/dashboard', 'Dashboard');
    await page.locator('.user-name', { hasText: /^Owner$/ }).waitFor();
    expect(await page.locator('.sidebar .nav-item').count()).toBe(13);
    // The toasts of the sign-in screen went with it.
    expect(await toastTexts(page)).toEqual([]);
    await logOut();

    // Keys work as the keypad does: digits, Backspace, Escape, Enter.
    await page.keyboard.type('29');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('222');
    await page.keyboard.press('Enter');
    await waitForPath(page, '/dashboard');
    await page.locator('.user-name', { hasText: /^Admin$/ }).waitFor();
    await logOut();

    await page.keyboard.type('12');
    await page.keyboard.press('Escape');
    expect(await page.locator('.pin-dot.filled').count()).toBe(0);
    await signInAs(page, PINS.cashier);
    await waitForScreen(page, '/billing', 'Billing');
    expect(await page.locator('.sidebar .nav-item').allTextContents()).toEqual(['BillingCtrl+B']);
    await page.screenshot({ path: `${SHOTS}cashier-billing.png` });

    const logged = session.consoleLines.map((l) => l.text).join('\n');
    expect(logged).toContain('[Login] Attempting login');
    for (const pin of Object.values(PINS)) expect(logged).not.toContain(pin);
    expect(errorsIn(session.consoleLines)).toEqual([]);
  });

  it('logging out asks first; "No" keeps the user signed in', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.admin);
    page.removeAllListeners('dialog');
    const asked = page.waitForEvent('dialog');
    const clicked = page.locator('.user-button').click();
    const dialog = await asked;
    expect(`${dialog.type()}: ${dialog.message()}`).toBe('confirm: Are you sure you want to log out?');
    await dialog.dismiss();
    await clicked;
    await page.locator('.user-button').waitFor();
    expect(await title(page).textContent()).toBe('Dashboard');
    page.once('dialog', (d) => void d.accept());
    await logOut();
  });
});

describe('routes and the access rule', () => {
  it('a cashier stays on billing however another screen is asked for', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.cashier);
    await waitForPath(page, '/billing');
    for (const path of ['/gst', '/dashboard', '/settings', '/customers/7', '/nowhere']) {
      await go(path);
      await waitForPath(page, '/billing');
    }
    for (const key of ['g', 'd', 'x']) {
      await page.keyboard.press(`Control+${key}`);
      await waitForPath(page, '/billing');
    }
    // The refused screen can be drawn for a moment before the redirect back; the title that stays
    // is the one that counts.
    await waitForTitle(page, 'Billing');
    expect(await title(page).textContent()).toBe('Billing');
  });

  it('the route table: fixed addresses before ids, unknown addresses to the dashboard, titles by prefix', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.admin);
    const cases: Array<[string, string, string, string]> = [
      ['/customers/vip', '/customers/vip', 'customers-vip', 'Customers'],
      ['/customers/7', '/customers/7', 'customer-profile', 'Customers'],
      ['/customers', '/customers', 'customers', 'Customers'],
      ['/reports', '/reports', 'reports', 'Reports'],
      // Deeper addresses under a screen that has no such page are unknown too.
      ['/reports/bill-history', '/dashboard', 'dashboard', 'Dashboard'],
      ['/settings/labels', '/settings/labels', 'label-settings', 'Settings'],
      ['/nowhere', '/dashboard', 'dashboard', 'Dashboard'],
      ['/', '/dashboard', 'dashboard', 'Dashboard'],
    ];
    for (const [asked, landed, screen, heading] of cases) {
      await go(asked);
      await waitForPath(page, landed);
      await page.locator(`[data-screen="${screen}"]`).waitFor();
      await waitForTitle(page, heading);
    }
    // The screen reached by address is the screen itself, not an empty frame.
    await go('/reports');
    await page.getByRole('heading', { name: 'Performance Analytics' }).waitFor();
    expect(await page.locator('[data-screen="reports"] [role="tab"]').count()).toBe(8);

    await go('/gst');
    await waitForPath(page, '/gst');
    await page.reload();
    await page.locator('[data-screen="gst"]').waitFor();
    await waitForTitle(page, 'GST Reports');
  });

  it('every shortcut and every menu item, from anywhere, text fields included', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    for (const [key, path, label] of MENU) {
      await page.keyboard.press(`Control+${key}`);
      await waitForScreen(page, path, label);
    }
    await page.keyboard.press('Control+d');
    for (const [, path, label] of MENU) {
      await page.locator('.sidebar').getByRole('button', { name: label, exact: true }).click();
      await waitForPath(page, path);
      await page.locator(`.nav-item.active[aria-label="${label}"]`).waitFor();
    }

    // In a text field the shortcut still moves; with Shift it does nothing.
    await page.getByPlaceholder('e.g. John').focus();
    await page.keyboard.press('Control+Shift+D');
    expect(await hashPath(page)).toBe('/settings');
    await page.keyboard.press('Control+d');
    await waitForPath(page, '/dashboard');

    // Ctrl+S opens salesmen from inventory, and is the billing screen's own on billing.
    await page.keyboard.press('Control+i');
    await waitForPath(page, '/inventory');
    await page.keyboard.press('Control+s');
    await waitForPath(page, '/salesmen');
    // A quick cashier's Ctrl+B and Ctrl+S, the second the very next thing the page handles: the
    // billing screen answers it (its cart is empty) and the address stays, never the salesmen
    // screen of the address before.
    await page.evaluate(async () => {
      const press = (key: string) =>
        window.dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey: true, bubbles: true, cancelable: true }));
      press('b');
      await Promise.resolve();
      press('s');
    });
    await page.locator('.toast', { hasText: 'Cart is empty' }).waitFor();
    expect(await hashPath(page)).toBe('/billing');
    await page.keyboard.press('Control+g');
    await waitForPath(page, '/gst');
    expect(await page.evaluate(() => performance.getEntriesByType('navigation').length)).toBe(1);
  });
});

describe('help overlay', () => {
  it('"?" opens it outside text fields and types itself inside them; Escape closes it', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    await page.keyboard.press('Control+x');
    await waitForPath(page, '/settings');
    const overlay = page.getByRole('dialog', { name: '⌨️ Keyboard Shortcuts' });

    const field = page.getByPlaceholder('e.g. John');
    await field.click();
    await page.keyboard.type('a?b');
    expect(await field.inputValue()).toBe('a?b');
    expect(await overlay.count()).toBe(0);

    await page.locator('.page-title').click();
    await page.keyboard.press('Shift+Slash');
    await overlay.waitFor();
    expect(await overlay.locator('.help-section').allTextContents()).toEqual(['Navigation', 'Billing Screen']);
    const rows = await overlay.locator('.help-row').allInnerTexts();
    expect(rows.map((r) => r.replace(/\s+/g, ' '))).toEqual([
      ...MENU.map(([key, , label]) => `${label} Ctrl ${key.toUpperCase()}`),
      'Focus Search Ctrl F',
      'Save Bill Ctrl S',
      'Show Shortcuts Help ?',
      'Close Modal Esc',
    ]);
    await page.screenshot({ path: `${SHOTS}help-overlay.png` });
    await page.keyboard.press('Escape');
    await overlay.waitFor({ state: 'detached' });
    await page.keyboard.press('?');
    await overlay.waitFor();
    await page.keyboard.press('?');
    await overlay.waitFor({ state: 'detached' });
  });
});

describe('themes and the session', () => {
  it('the theme survives a reload and is drawn from the first frame; unreadable storage gives light', async () => {
    // Notes the page's theme when the interface first draws anything.
    await page.addInitScript(() => {
      new MutationObserver((_m, observer) => {
        const root = document.getElementById('root');
        if (root && root.childElementCount > 0) {
          sessionStorage.setItem('firstDrawTheme', document.documentElement.dataset.theme ?? '');
          observer.disconnect();
        }
      }).observe(document, { subtree: true, childList: true });
    });
    await firstStart(page, server.url);
    expect(await page.evaluate(() => sessionStorage.getItem('firstDrawTheme'))).toBe('light');
    await signInAs(page, PINS.owner);
    await page.getByRole('button', { name: 'Dark', exact: true }).click();
    expect(await page.evaluate(() => [document.documentElement.dataset.theme, document.body.dataset.theme])).toEqual([
      'dark',
      'dark',
    ]);
    expect(await page.evaluate(() => localStorage.getItem('storvane-theme'))).toBe(
      '{"state":{"theme":"dark"},"version":0}',
    );

    // Hold the engine back so the splash stays up: it is drawn dark from the start.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route('**/storvane-core.wasm', async (route) => {
      await held;
      await route.continue();
    });
    await page.reload();
    await page.locator('.splash-screen').waitFor();
    expect(
      await page.evaluate(() => getComputedStyle(document.querySelector('.splash-screen') as Element).backgroundColor),
    ).toBe('rgb(2, 6, 23)');
    await page.screenshot({ path: `${SHOTS}splash-dark.png` });
    release();
    await page.locator('.topbar').waitFor();
    await page.unroute('**/storvane-core.wasm');
    expect(await page.evaluate(() => sessionStorage.getItem('firstDrawTheme'))).toBe('dark');
    expect(await page.getByRole('button', { name: 'Dark', exact: true }).getAttribute('aria-pressed')).toBe('true');
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(background).toBe('rgb(2, 6, 23)');

    await page.evaluate(() => localStorage.setItem('storvane-theme', '{not json'));
    await page.reload();
    await page.locator('.topbar').waitFor();
    expect(await page.evaluate(() => sessionStorage.getItem('firstDrawTheme'))).toBe('light');
  });

  it('"system" follows the desktop live, logo included', async () => {
    await page.emulateMedia({ colorScheme: 'light' });
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    const logo = page.locator('.sidebar .store-logo');
    await page.getByRole('button', { name: 'System', exact: true }).click();
    expect(await page.evaluate(() => document.body.dataset.theme)).toBe('light');
    expect(await logo.getAttribute('src')).toBe('/assets/logo-light-D-Yhx1JS.jpg');
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => document.body.dataset.theme === 'dark');
    expect(await logo.getAttribute('src')).toBe('/assets/logo-dark-Df24Xld9.jpg');
    expect(await logo.evaluate((img) => (img as HTMLImageElement).naturalWidth)).toBeGreaterThan(0);
    for (const [button, image] of [
      ['Ocean Blue', 'dark'],
      ['Emerald', 'light'],
    ]) {
      await page.getByRole('button', { name: button, exact: true }).click();
      await page.waitForFunction(
        (src) => document.querySelector('.sidebar .store-logo')?.getAttribute('src') === src,
        `/assets/logo-${image}-${image === 'dark' ? 'Df24Xld9' : 'D-Yhx1JS'}.jpg`,
      );
    }
  });

  it('the session survives a reload but not a new window', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.admin);
    await page.keyboard.press('Control+l');
    await waitForPath(page, '/loyalty');
    const stored: unknown = JSON.parse(
      (await page.evaluate(() => sessionStorage.getItem('storvane_session'))) as string,
    );
    expect(stored).toEqual({
      state: { user: { id: 2, username: 'Admin', role: 'ADMIN', totp_enrolled: 0 } },
      version: 0,
    });

    await page.reload();
    await page.locator('[data-screen="loyalty"]').waitFor();
    expect(await page.locator('.user-name').textContent()).toBe('Admin');

    // A new window of the same site: the open one holds the database until it is taken over here,
    // and the new window's session starts signed out.
    const other = await session.context.newPage();
    await other.goto(server.url);
    await other.getByRole('button', { name: 'Use here' }).click();
    await signInScreen(other).waitFor();
    await other.close();
  });
});

describe('layout', () => {
  it('collapses the sidebar, shows the clock, and the stock bell lists low stock lowest first', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    // Seven products at or below their reorder point, one below zero, put into the saved image.
    const rows = [
      ['Low Five', 5, 5],
      ['Low Zero', 0, 5],
      ['Low Two', 2, 10],
      ['Low Four', 4, 6],
      ['Low One', 1, 3],
      ['Low Three', 3, 4],
      ['Low Six', 6, 8],
      ['Negative', -2, 5],
    ]
      .map(([n, s, r]) => `('${n}', 'Snacks', 10, 20, 15, ${s}, ${r}, 5)`)
      .join(',');
    const sql = `INSERT INTO products (name, category, purchase_price, mrp, selling_price, stock_quantity, reorder_point, gst_rate) VALUES ${rows};`;
    await storeImage(page, changedImage(await savedImage(page), sql));
    await page.reload();
    await page.locator('.bell-count').waitFor();
    expect(await page.locator('.bell-count').textContent()).toBe('7');
    await page.getByRole('button', { name: 'Stock Alerts' }).click();
    const dropdown = page.getByRole('dialog', { name: 'Stock Alerts' });
    expect(await dropdown.locator('.stock-head').textContent()).toBe('Stock Alerts (7)');
    expect(await dropdown.locator('.stock-name').allTextContents()).toEqual([
      'Low Zero',
      'Low One',
      'Low Two',
      'Low Three',
      'Low Four',
      'Low Five',
      'Low Six',
    ]);
    const first = dropdown.locator('.stock-row').first();
    expect(await first.locator('.stock-qty').textContent()).toBe('OUT OF STOCK');
    expect(await first.locator('.stock-sub').textContent()).toBe('Reorder at 5 • Snacks');
    expect(await dropdown.locator('.stock-row').nth(1).locator('.stock-qty').textContent()).toBe('1 left');
    expect(
      await dropdown
        .locator('.stock-dot')
        .evaluateAll((dots: HTMLElement[]) => dots.map((d) => d.className.split(' ')[1])),
    ).toEqual(['dot-red', 'dot-yellow', 'dot-yellow', 'dot-orange', 'dot-orange', 'dot-orange', 'dot-orange']);
    await page.screenshot({ path: `${SHOTS}stock-alerts.png` });
    await dropdown.getByRole('button', { name: 'Manage Inventory' }).click();
    await waitForPath(page, '/inventory');
    expect(await dropdown.count()).toBe(0);
    expect(queryImage(await savedImage(page), 'SELECT COUNT(*) FROM products')).toBe('10');

    // Clock in Indian English, every second.
    const clock = page.locator('.clock-time');
    expect(await clock.textContent()).toMatch(/^\d{2}:\d{2}:\d{2}\s?(am|pm)$/i);
    const before = await clock.textContent();
    await page.waitForFunction((t) => document.querySelector('.clock-time')?.textContent !== t, before);

    // Collapse from the bottom button and from the logo; labels hide, icons stay.
    const sidebar = page.locator('.sidebar');
    await page.getByRole('button', { name: 'Collapse sidebar' }).click();
    await page.waitForFunction(() => document.querySelector('.sidebar')?.getBoundingClientRect().width === 72);
    expect(await sidebar.locator('.nav-label').count()).toBe(0);
    await page.screenshot({ path: `${SHOTS}sidebar-collapsed.png` });
    await page.locator('.sidebar-logo').click();
    await page.waitForFunction(() => document.querySelector('.sidebar')?.getBoundingClientRect().width === 240);
    expect(await sidebar.locator('.nav-label').count()).toBe(13);
  });

  it('screens in every theme', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    await page.keyboard.press('Control+x');
    await page.getByRole('heading', { name: 'User & Role Management (Owner Only)' }).waitFor();
    await page.locator('.user-row').first().waitFor();
    for (const theme of ['light', 'dark', 'ocean', 'midnight-violet', 'emerald', 'high-contrast']) {
      await page.locator('.panel select').filter({ hasText: 'Midnight Violet' }).selectOption(theme);
      await page.waitForFunction((t) => document.body.dataset.theme === t, theme);
      await page.screenshot({ path: `${SHOTS}settings-${theme}.png` });
    }
    await logOut();
    await page.screenshot({ path: `${SHOTS}sign-in-high-contrast.png` });
  });
});
