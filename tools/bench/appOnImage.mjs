// The built interface in headless Chromium, opened on a prepared shop image: a first start sets the
// PINs, the image takes that start's users (and so its PINs), replaces the saved database in
// IndexedDB, and the page is reloaded to the sign-in screen. Shared by the screen benchmarks.
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serveWeb } from '../../scripts/serve-web.mjs';
import { benchImage, launchChromium } from './wasmPage.mjs';

export const PINS = { owner: '1111', admin: '2222', cashier: '3333' };

/**
 * The screen benchmarks' common options: --web, the built interface with its core (default
 * build/web-bench, made by `vite build --outDir ../build/web-bench`); --native, the native build
 * holding the C300 generator (default build/native). Exits when the interface is not built.
 */
export function screenBenchSetup(root, option) {
  const webDir = resolve(root, option('--web', 'build/web-bench'));
  const nativeDir = resolve(root, option('--native', 'build/native'));
  const benchDir = join(nativeDir, 'bench');
  mkdirSync(benchDir, { recursive: true });
  if (!existsSync(join(webDir, 'index.html')) || !existsSync(join(webDir, 'storvane-core.wasm'))) {
    console.error(`No built interface with its core in ${webDir}`);
    process.exit(1);
  }
  const c300 = benchImage({ nativeDir, benchDir, name: 'c300.sqlite', tool: 'storvane-gen-c300' });
  return { webDir, c300 };
}

/**
 * Opens `webDir` (a built interface with its core) on a copy of `image`; `initScript` runs in the
 * page before the interface. Resolves to { page, signIn(pin), close() } at the sign-in screen.
 */
export async function openAppOnImage({ root, webDir, image, initScript, viewport = { width: 1366, height: 768 } }) {
  const server = await serveWeb(webDir, { policy: true });
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launchChromium(root);
  const work = mkdtempSync(join(tmpdir(), 'storvane-bench-'));
  const served = join(webDir, 'bench-image.sqlite');
  const close = async () => {
    await browser.close();
    server.close();
    rmSync(work, { recursive: true, force: true });
    rmSync(served, { force: true });
  };
  try {
    const page = await browser.newPage({ viewport });
    page.setDefaultTimeout(120_000);
    if (initScript) await page.addInitScript(initScript);
    const signInScreen = page.getByText('Secure Authentication Portal');

    await page.goto(base);
    await page.getByRole('heading', { name: 'Set up Storvane' }).waitFor();
    await page.getByLabel('Owner PIN').fill(PINS.owner);
    await page.getByLabel('Admin PIN').fill(PINS.admin);
    await page.getByLabel('Cashier PIN').fill(PINS.cashier);
    await page.getByRole('button', { name: 'Save PINs' }).click();
    await signInScreen.waitFor();
    const first = join(work, 'first.sqlite');
    writeFileSync(
      first,
      Buffer.from(
        await page.evaluate(async () => {
          await globalThis.__storvaneBeforeClose?.();
          const db = await new Promise((ok, fail) => {
            const open = indexedDB.open('Storvane_V2', 1);
            open.onsuccess = () => ok(open.result);
            open.onerror = () => fail(open.error);
          });
          const bytes = await new Promise((ok, fail) => {
            const get = db.transaction('persistence', 'readonly').objectStore('persistence').get('sqlite_binary');
            get.onsuccess = () => ok(get.result);
            get.onerror = () => fail(get.error);
          });
          db.close();
          let text = '';
          for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
          return btoa(text);
        }),
        'base64',
      ),
    );
    copyFileSync(image, served);
    const columns = 'id, username, pin, role, totp_secret, totp_enrolled, needs_pin_reset';
    execFileSync('sqlite3', [served], {
      input: `ATTACH '${first}' AS f; DELETE FROM users; INSERT INTO users (${columns}) SELECT ${columns} FROM f.users;`,
    });
    // The page log holds the newest database when it has one: it goes, so the image opens.
    await page.evaluate(async (url) => {
      await new Promise((ok, fail) => {
        const request = indexedDB.deleteDatabase('Storvane_V2_log');
        request.onsuccess = ok;
        request.onerror = () => fail(request.error);
        request.onblocked = () => fail(new Error('Storvane_V2_log is still open'));
      });
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      const db = await new Promise((ok, fail) => {
        const open = indexedDB.open('Storvane_V2', 1);
        open.onsuccess = () => ok(open.result);
        open.onerror = () => fail(open.error);
      });
      await new Promise((ok, fail) => {
        const tx = db.transaction('persistence', 'readwrite');
        tx.objectStore('persistence').put(bytes, 'sqlite_binary');
        tx.oncomplete = ok;
        tx.onerror = () => fail(tx.error);
      });
      db.close();
    }, '/bench-image.sqlite');
    await page.reload();
    await signInScreen.waitFor();
    const signIn = async (pin) => {
      for (const d of pin) await page.getByRole('button', { name: d, exact: true }).click();
      await page.getByRole('button', { name: 'SIGN IN' }).click();
      await page.locator('.topbar').waitFor();
    };
    return { page, signIn, close };
  } catch (err) {
    await close();
    throw err;
  }
}
