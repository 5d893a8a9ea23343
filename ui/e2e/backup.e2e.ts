// The owner backs the shop up (a download), changes something, and restores the backup: the
// change is gone and the replaced data is kept. A file that is not a backup is refused and
// changes nothing.
import { readFileSync, writeFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Dialog, Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { changedImage, queryImage, savedImage, storeImage, waitForSavedSetting } from './image';
import { SHOP_SQL } from './shop';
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
