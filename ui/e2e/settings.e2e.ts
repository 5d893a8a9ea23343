// The shop's own details, as the owner sets them, on what the customer takes home: the receipt
// and the A4 invoice (read with pdftotext, its UPI code decoded with zbarimg).
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import { SHOP_SQL } from './shop';
import { firstStart, PINS, sellOneButterForCash, SHOTS, signInAs, waitForPath } from './journey';

let server: AppServer;
let page: Page;

useJourneys((j) => ({ server, page } = j));

const stored = async (sql: string) => queryImage(await savedImage(page), sql);
const toast = (text: string) => page.locator('.toast', { hasText: text }).first().waitFor();

describe('store settings', () => {
  it('the owner sets the store details, and the receipt and the invoice carry them', async () => {
    await firstStart(page, server.url);
    await storeImage(page, changedImage(await savedImage(page), SHOP_SQL));
    await page.reload();
    await signInAs(page, PINS.owner);
    await page.keyboard.press('Control+x');
    await waitForPath(page, '/settings');

    // A GSTIN with a wrong check character is refused beside the field, and nothing is written.
    await page.getByLabel('GSTIN (for invoice)').fill('27AAPFU0939F1ZA');
    await page.getByRole('button', { name: 'Save Changes' }).click();
    await page.getByText('the last character should be V').waitFor();
    expect(await stored("SELECT count(*) FROM settings WHERE key = 'gstin' AND value <> ''")).toBe('0');

    await page.getByLabel('Store Name').fill('Main Street Stores');
    await page.getByLabel('Store Address').fill('12, MG Road, Bengaluru');
    await page.getByLabel('Store Phone').fill('080 2222 3333');
    await page.getByLabel('GSTIN (for invoice)').fill('27aapfu0939f1zv');
    await page.getByLabel('UPI ID (for QR)').fill('mainstreet@okaxis');
    await page.getByRole('button', { name: 'Save Changes' }).click();
    await toast('Settings saved ✅');
    await page.screenshot({ path: `${SHOTS}settings.png`, fullPage: true });
    expect(
      await stored(
        "SELECT group_concat(key || '=' || value, ';') FROM (SELECT key, value FROM settings WHERE key IN ('store_name', 'store_address', 'store_phone', 'gstin', 'upi_id') ORDER BY key)",
      ),
    ).toBe(
      'gstin=27AAPFU0939F1ZV;store_address=12, MG Road, Bengaluru;store_name=ZNT Main Street Stores;store_phone=080 2222 3333;upi_id=mainstreet@okaxis',
    );

    // A sale; the receipt goes to the print path.
    await sellOneButterForCash(page);
    await page.getByText(/Bill BILL-00001 processed/).waitFor();
    const receipt = page.frames().find((f) => f !== page.mainFrame());
    expect(receipt).toBeDefined();
    const receiptText = (await receipt!.locator('body').textContent()) ?? '';
    // The receipt prints the name in capitals.
    for (const line of ['ZNT MAIN STREET STORES', '12, MG Road, Bengaluru', 'Phone: 080 2222 3333'])
      expect(receiptText).toContain(line);

    // The A4 invoice.
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Download PDF' }).click();
    const pdf = `${SHOTS}settings-invoice.pdf`;
    await (await download).saveAs(pdf);
    const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
    for (const line of [
      'ZNT Main Street Stores',
      '12, MG Road, Bengaluru',
      'GSTIN: 27AAPFU0939F1ZV',
      'UPI ID: mainstreet@okaxis',
    ])
      expect(text).toContain(line);
    execFileSync('pdftoppm', ['-r', '200', '-png', '-singlefile', pdf, `${SHOTS}settings-invoice`]);
    const code = execFileSync('zbarimg', ['--quiet', '--raw', `${SHOTS}settings-invoice.png`], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    }).trim();
    expect(code).toMatch(/^upi:\/\/pay\?pa=mainstreet%40okaxis&pn=ZNT%20Main%20Street%20Stores&am=\d+&cu=INR$/);
    writeFileSync(`${SHOTS}settings-invoice.txt`, text);
  });
});
