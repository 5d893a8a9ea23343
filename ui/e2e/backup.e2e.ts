// The owner backs the shop up (a download), changes something, and restores the backup: the
// change is gone and the replaced data is kept. A file that is not a backup is refused and
// changes nothing. The backup kept before Populate Demo brings back the shop's bills and picture.
import { readFileSync, writeFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Dialog, Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { changedImage, queryImage, savedImage, storeImage, waitForSavedSetting } from './image';
import { BILLS_SQL, SHOP_SQL } from './shop';
import { firstStart, PINS, SHOTS, signInAs, signInScreen, waitForPath } from './journey';

let server: AppServer;
let page: Page;

useJourneys((j) => ({ server, page } = j));

const toast = (text: string) => page.locator('.toast', { hasText: text }).first().waitFor();
const COUNTS =
  "SELECT (SELECT count(*) FROM products) || '/' || (SELECT count(*) FROM customers) || '/' || " +
  "(SELECT count(*) FROM users) || '/' || (SELECT count(*) FROM settings) || '/' || " +
  "(SELECT value FROM settings WHERE key = 'store_name')";

async function chooseBackupFile(path: string): Promise<void> {
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Restore from Backup' }).click();
  await (await chooser).setFiles(path);
}

describe('back up and restore', () => {
  it('a downloaded backup restores the shop as it was, and a file that is not one is refused', async () => {
    const dialogs: string[] = [];
    page.on('dialog', (d: Dialog) => {
      dialogs.push(d.message());
      void d.accept();
    });
    await firstStart(page, server.url);
    await storeImage(page, changedImage(await savedImage(page), SHOP_SQL));
    await page.reload();
    await signInAs(page, PINS.owner);
    await page.keyboard.press('Control+x');
    await waitForPath(page, '/settings');

    // Back up: a standard SQLite file with the shop's rows.
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Back Up Database' }).click();
    const file = await download;
    expect(file.suggestedFilename()).toMatch(/^Storvane_Backup_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.sqlite$/);
    const backupPath = `${SHOTS}backup-journey.sqlite`;
    await file.saveAs(backupPath);
    await toast('Backup saved as Storvane_Backup_');
    const backedUp = queryImage(await savedImage(page), COUNTS);
    expect(queryImage(readFileSync(backupPath), COUNTS)).toBe(backedUp);
    expect(queryImage(readFileSync(backupPath), 'PRAGMA integrity_check')).toBe('ok');
    expect(backedUp.split('/').slice(0, 2)).toEqual(['5', '1']);

    // A change after the backup.
    await page.getByLabel('Store Name').fill('Renamed After Backup');
    await page.getByRole('button', { name: 'Save Changes' }).click();
    await toast('Settings saved ✅');
    await waitForSavedSetting(page, 'store_name', 'ZNT Renamed After Backup');
    const changed = queryImage(await savedImage(page), COUNTS);
    expect(changed).not.toBe(backedUp);

    // Not a backup: refused, no question asked, nothing changed.
    const notes = `${SHOTS}backup-journey-notes.txt`;
    writeFileSync(notes, 'Monday: order more butter\n'.repeat(50));
    await chooseBackupFile(notes);
    await toast('This file is not a Storvane database backup.');
    expect(dialogs).toEqual([]);
    expect(queryImage(await savedImage(page), COUNTS)).toBe(changed);

    // The backup: asked once, restored, Storvane starts again on it.
    await chooseBackupFile(backupPath);
    await toast('Backup restored; the previous data is kept as sqlite_binary.before-restore-');
    expect(dialogs).toHaveLength(1);
    expect(dialogs[0]).toContain('backup-journey.sqlite');
    await signInScreen(page).waitFor();
    expect(queryImage(await savedImage(page), COUNTS)).toBe(backedUp);
    await signInAs(page, PINS.owner);
    await page.keyboard.press('Control+x');
    await waitForPath(page, '/settings');
    await expect.poll(() => page.getByLabel('Store Name').inputValue()).not.toContain('Renamed After Backup');

    // The replaced data is kept beside the database.
    const keys = await page.evaluate(
      () =>
        new Promise<string[]>((resolve, reject) => {
          const open = indexedDB.open('Storvane_V2', 1);
          open.onerror = () => reject(open.error ?? new Error('IndexedDB request failed'));
          open.onsuccess = () => {
            const request = open.result.transaction('persistence').objectStore('persistence').getAllKeys();
            request.onsuccess = () => resolve(request.result.map(String));
            request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
          };
        }),
    );
    expect(keys.filter((k) => /^sqlite_binary\.before-restore-\d{8}-\d{6}$/.test(k))).toHaveLength(1);
  });
});

/** The bytes of the picture stored under the key in the page's picture store, as hex; null when none. */
const storedPicture = (key: string) =>
  page.evaluate(
    (k) =>
      new Promise<string | null>((resolve, reject) => {
        const open = indexedDB.open('storvane-images', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('product-images', { keyPath: 'key' });
        open.onerror = () => reject(open.error ?? new Error('IndexedDB request failed'));
        open.onsuccess = () => {
          const request = open.result.transaction('product-images').objectStore('product-images').get(k);
          request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
          request.onsuccess = () => {
            const record = request.result as { blob?: Blob } | undefined;
            open.result.close();
            if (!record?.blob) return resolve(null);
            void record.blob
              .arrayBuffer()
              .then((b) => resolve(Array.from(new Uint8Array(b), (x) => x.toString(16).padStart(2, '0')).join('')));
          };
        };
      }),
    key,
  );

describe('the automatic backup before Populate Demo', () => {
  it('is kept in the browser, listed under Backup & Restore, and restores the bills and the picture it replaced', async () => {
    const dialogs: string[] = [];
    page.on('dialog', (d: Dialog) => {
      dialogs.push(d.message());
      void d.accept();
    });
    const key = 'a1b2c3d4e5f6a1b2c3d4e5f6';
    await firstStart(page, server.url);
    await storeImage(
      page,
      changedImage(
        await savedImage(page),
        `${BILLS_SQL}\nUPDATE products SET image_key = '${key}' WHERE name = 'Amul Butter 500g';`,
      ),
    );
    // The butter's picture, a real JPEG drawn by the page, in the picture store.
    await page.evaluate(
      (k) =>
        new Promise<void>((resolve, reject) => {
          const canvas = document.createElement('canvas');
          canvas.width = 40;
          canvas.height = 30;
          const context = canvas.getContext('2d')!;
          context.fillStyle = '#f5c518';
          context.fillRect(0, 0, 40, 30);
          canvas.toBlob((blob) => {
            const open = indexedDB.open('storvane-images', 1);
            open.onupgradeneeded = () => open.result.createObjectStore('product-images', { keyPath: 'key' });
            open.onerror = () => reject(open.error ?? new Error('IndexedDB request failed'));
            open.onsuccess = () => {
              const tx = open.result.transaction('product-images', 'readwrite');
              tx.objectStore('product-images').put({ key: k, blob });
              tx.oncomplete = () => (open.result.close(), resolve());
              tx.onerror = () => reject(tx.error ?? new Error('IndexedDB write failed'));
            };
          }, 'image/jpeg');
        }),
      key,
    );
    const picture = await storedPicture(key);
    expect(picture).toMatch(/^ffd8/);
    await page.reload();
    await signInAs(page, PINS.owner);
    await page.keyboard.press('Control+x');
    await waitForPath(page, '/settings');
    const BILLS =
      "SELECT count(*) || '/' || group_concat(bill_number, ',') FROM (SELECT bill_number FROM bills ORDER BY id)";
    const shopBills = queryImage(await savedImage(page), BILLS);
    expect(shopBills.startsWith('12/BILL-00001,')).toBe(true);

    const reloaded = page.waitForEvent('load', { timeout: 60_000 });
    await page.getByRole('button', { name: 'Populate Demo' }).click();
    const notice = page
      .locator('.toast', { hasText: /The data before it is kept in the backup Storvane_Backup_/ })
      .first();
    await notice.waitFor({ timeout: 30_000 });
    const name = ((await notice.textContent()) ?? '').match(/Storvane_Backup_[\d_-]+\.sqlite/)![0];
    await toast('Demo data generated:');
    await reloaded;
    await page.getByRole('heading', { name: 'Data Management' }).waitFor();
    expect(queryImage(await savedImage(page), BILLS)).not.toBe(shopBills);
    expect(queryImage(await savedImage(page), "SELECT count(*) FROM audit_log WHERE action = 'POPULATE_DEMO'")).toBe(
      '1',
    );
    // The open database keeps no copy of the pictures once the backup is made.
    expect(
      queryImage(await savedImage(page), "SELECT count(*) FROM sqlite_master WHERE name = 'product_images_backup'"),
    ).toBe('0');

    // Listed with its date and size; it can be downloaded as it is.
    const list = page.getByRole('table', { name: 'Automatic backups' });
    const row = list.getByRole('row').filter({ hasText: name });
    await row.waitFor();
    expect(await row.getByRole('cell').nth(2).textContent()).toMatch(/^\d+(\.\d)? (KB|MB)$/);
    const download = page.waitForEvent('download');
    await row.getByRole('button', { name: `Download ${name}` }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe(name);
    const path = `${SHOTS}populate-backup.sqlite`;
    await file.saveAs(path);
    expect(queryImage(readFileSync(path), BILLS)).toBe(shopBills);
    expect(queryImage(readFileSync(path), 'SELECT key, length(jpeg) FROM product_images_backup')).toBe(
      `${key}|${picture!.length / 2}`,
    );
    await page.screenshot({ path: `${SHOTS}backup-kept-list.png`, fullPage: true });

    // The picture is lost meanwhile; restoring the kept copy brings back the bills and the picture.
    await page.evaluate(
      () =>
        new Promise<void>((resolve) => {
          const request = indexedDB.deleteDatabase('storvane-images');
          request.onsuccess = request.onerror = request.onblocked = () => resolve();
        }),
    );
    expect(await storedPicture(key)).toBeNull();
    await row.getByRole('button', { name: `Restore ${name}` }).click();
    await toast('Backup restored');
    expect(dialogs.at(-1)).toContain(name);
    await signInScreen(page).waitFor();
    await expect.poll(() => storedPicture(key), { timeout: 15_000 }).toBe(picture);
    await expect
      .poll(async () =>
        queryImage(
          await savedImage(page),
          "SELECT (SELECT count(*) FROM sqlite_master WHERE name = 'product_images_backup') || '/' || " +
            "(SELECT count(*) FROM audit_log WHERE action = 'RESTORE' AND details = '" +
            name +
            "')",
        ),
      )
      .toBe('0/1');
    expect(queryImage(await savedImage(page), BILLS)).toBe(shopBills);
    expect(queryImage(await savedImage(page), `SELECT name FROM products WHERE image_key = '${key}'`)).toBe(
      'Amul Butter 500g',
    );
  });
});
