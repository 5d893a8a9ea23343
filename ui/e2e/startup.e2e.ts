import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { openBrowser, type Session } from './browser';
import { queryImage, savedImage } from './image';
import { serveWeb } from './server';

const SHOTS = fileURLToPath(new URL('../../build/e2e/', import.meta.url));
mkdirSync(SHOTS, { recursive: true });

let server: Awaited<ReturnType<typeof serveWeb>>;
let session: Session;

beforeAll(async () => {
  server = await serveWeb();
});
afterAll(async () => {
  await server.close();
});
beforeEach(async () => {
  session = await openBrowser();
});
afterEach(async () => {
  await session.close();
});

const CONTENT =
  'SELECT id, username, role, pin FROM users ORDER BY id;' +
  'SELECT id, name, barcode FROM products ORDER BY id;' +
  'SELECT id, name, monthly_budget_limit FROM expense_categories ORDER BY id;';

describe('first start in a browser', () => {
  it('sets up the initial PINs, keeps the seeded rows in IndexedDB and finds them again after a reload', async () => {
    const { page } = session;
    // Notes whether the set-up screen ever shows, even briefly.
    await page.addInitScript(() => {
      new MutationObserver(() => {
        if (document.querySelector('#setup-title')) sessionStorage.setItem('sawSetup', '1');
      }).observe(document, { subtree: true, childList: true });
    });
    await page.goto(server.url);

    const title = page.getByRole('heading', { name: 'Set up Storvane' });
    await title.waitFor();
    const owner = page.getByLabel('Owner PIN');
    const admin = page.getByLabel('Admin PIN');
    const cashier = page.getByLabel('Cashier PIN');
    expect(await owner.evaluate((el) => el === document.activeElement)).toBe(true);
    for (const field of [owner, admin, cashier]) {
      expect(await field.getAttribute('type')).toBe('password');
      expect(await field.getAttribute('inputmode')).toBe('numeric');
      expect(await field.getAttribute('maxlength')).toBe('4');
    }
    await page.screenshot({ path: `${SHOTS}setup.png` });

    const alert = page.getByRole('alert');
    await owner.fill('12a4');
    await admin.fill('2222');
    await cashier.fill('3333');
    await cashier.press('Enter');
    await alert.waitFor();
    expect(await alert.textContent()).toBe('Each PIN must be exactly 4 digits');
    await page.screenshot({ path: `${SHOTS}setup-refused.png` });

    await owner.fill('1111');
    await admin.fill('1111');
    await page.getByRole('button', { name: 'Save PINs' }).click();
    await page.getByText('The three PINs must be different').waitFor();

    await admin.fill('2222');
    await admin.press('Enter');
    await page.getByText('Secure Authentication Portal').waitFor();
    expect(await page.getByRole('heading', { level: 1 }).textContent()).toBe('Storvane Enterprise');
    await page.screenshot({ path: `${SHOTS}ready.png` });

    const install = await page.evaluate(() => localStorage.getItem('storvane_install'));
    const { initialPins } = JSON.parse(install as string) as { initialPins: Record<string, unknown> };
    expect(Object.keys(initialPins)).toEqual(['owner', 'admin', 'cashier']);
    expect(install).not.toMatch(/1111|2222|3333/);

    const image = await savedImage(page);
    expect(queryImage(image, 'SELECT COUNT(*) FROM users')).toBe('3');
    expect(queryImage(image, "SELECT COUNT(*) FROM users WHERE pin GLOB '[0-9][0-9][0-9][0-9]'")).toBe('0');
    expect(queryImage(image, 'SELECT COUNT(*) FROM products')).toBe('2');
    expect(queryImage(image, 'SELECT COUNT(*) FROM expense_categories')).toBe('6');
    const before = queryImage(image, CONTENT);

    await page.evaluate(() => sessionStorage.removeItem('sawSetup'));
    await page.reload();
    await page.getByText('Secure Authentication Portal').waitFor();
    expect(await page.evaluate(() => sessionStorage.getItem('sawSetup'))).toBeNull();
    expect(queryImage(await savedImage(page), CONTENT)).toBe(before);

    const problems = session.consoleLines.filter((l) => l.type === 'error' || l.type === 'pageerror');
    expect(problems).toEqual([]);
  });

  it('shows what to do when the database engine cannot be loaded', async () => {
    const { page } = session;
    await page.route('**/storvane-core.wasm', (route) => route.abort());
    await page.goto(server.url);
    const alert = page.getByRole('alert');
    await alert.waitFor();
    expect(await alert.textContent()).toContain(
      'Storvane could not start its database engine. Restart the application; if this keeps happening, reinstall it.',
    );
    await page.screenshot({ path: `${SHOTS}engine-failed.png` });
  });
});
