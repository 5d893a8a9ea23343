// The stock room as the owner uses it: a product added with the maker's EAN-13, 18 % GST and its
// HSN code and a picture, its stock adjusted with a reason, a supplier registered, an order of two
// lines raised and received in two goods receipts, ending on the label screen with the received
// quantities queued, and the product sold at the till at its own rate; every row read back from
// the saved image with sqlite3.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import { SHOP_SQL } from './shop';
import { firstStart, PINS, SHOTS, signInAs, waitForPath, waitForTitle } from './journey';

let server: AppServer;
let page: Page;

useJourneys((j) => ({ server, page } = j));

const stored = async (sql: string) => queryImage(await savedImage(page), sql);
const toast = (text: string) => page.locator('.toast', { hasText: text }).first().waitFor();
// A valid EAN-13 printed on a pack (check digit 5).
const EAN = '8901030865275';
// A 2 × 2 PNG, as a shop's camera picture would arrive, only smaller.
const PICTURE = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==',
  'base64',
);

describe('inventory', () => {
  it('the owner adds a product with its own barcode, GST and picture, adjusts its stock, receives an order in two parts and sells it', async () => {
    await firstStart(page, server.url);
    await storeImage(page, changedImage(await savedImage(page), SHOP_SQL));
    await page.reload();
    await signInAs(page, PINS.owner);
    await page.keyboard.press('Control+i');
    await waitForTitle(page, 'Inventory');
    await page.getByRole('heading', { name: 'Inventory Hub' }).waitFor();
    await page.locator('tr.inventory-row[data-product="Amul Butter 500g"]').waitFor();

    // A new product with the maker's code, 18 % GST and HSN 6109.
    await page.getByRole('button', { name: 'New Item' }).click();
    const form = page.getByRole('dialog', { name: 'Add New Product' });
    await form.getByLabel('Product Name').fill('Cotton T-Shirt');
    await form.getByPlaceholder('Auto-generated').fill(EAN);
    await expect.poll(() => form.getByLabel('Barcode Format').inputValue()).toBe('EAN-13');
    await form.getByLabel('Category').fill('Apparel');
    await form.getByLabel('Purchase Price (Cost)').fill('180');
    await form.getByLabel('MRP').fill('399');
    await form.getByLabel('Selling Price *').fill('349');
    await form.getByLabel('GST Rate').selectOption('18');
    await form.getByLabel('HSN Code').fill('6109');
    await form.getByLabel('Initial Stock').fill('10');
    await form
      .locator('input[type="file"]')
      .setInputFiles({ name: 'shirt.png', mimeType: 'image/png', buffer: PICTURE });
    await toast('Image uploaded');
    await form.locator('img.image-editor-picture').waitFor();
    await form.getByRole('button', { name: 'Save Product' }).click();
    await toast('Product added to inventory');
    const shirt = page.locator('tr.inventory-row[data-product="Cotton T-Shirt"]');
    await shirt.waitFor();
    await shirt.locator('img.product-thumb').waitFor();
    expect(
      await stored(
        "SELECT barcode, barcode_format, gst_rate, hsn_code, selling_price, stock_quantity, image_key <> '' FROM products WHERE name = 'Cotton T-Shirt'",
      ),
    ).toBe(`${EAN}|EAN-13|18.0|6109|349.0|10|1`);

    // Three come back from a customer.
    await shirt.getByRole('button', { name: 'Adjust Stock of Cotton T-Shirt' }).click();
    const adjust = page.getByRole('dialog', { name: 'Stock Adjustment' });
    await adjust.getByPlaceholder('e.g. +10 or -3').fill('3');
    await adjust.getByLabel('Reason for Adjustment').selectOption('Return');
    await expect.poll(() => adjust.getByTestId('after-stock').textContent()).toBe('13 PC');
    await adjust.getByRole('button', { name: 'Save Adjustment' }).click();
    await toast('Stock adjusted successfully');
    await shirt.locator('td.stock', { hasText: '13' }).waitFor();
    await page.screenshot({ path: `${SHOTS}inventory-items.png` });
    expect(
      await stored(
        "SELECT quantity_change, reason FROM stock_adjustments WHERE product_id = (SELECT id FROM products WHERE name = 'Cotton T-Shirt')",
      ),
    ).toBe('3|Return');

    // A supplier, and an order of two lines.
    await page.getByRole('tab', { name: 'Suppliers' }).click();
    await page.getByRole('button', { name: 'New Supplier' }).click();
    const supplier = page.getByRole('dialog', { name: 'Register Supplier' });
    await supplier.getByLabel('Company Name *').fill('Sri Lakshmi Traders');
    await supplier.getByLabel('Phone *').fill('98450 11111');
    await supplier.getByRole('button', { name: 'Save Supplier' }).click();
    await page.getByRole('cell', { name: /Sri Lakshmi Traders/ }).waitFor();
    expect(await stored("SELECT phone FROM suppliers WHERE name = 'Sri Lakshmi Traders'")).toBe('9845011111');

    await page.getByRole('tab', { name: 'Purchases' }).click();
    await page.getByRole('button', { name: 'New PO' }).click();
    const order = page.getByRole('dialog', { name: /Create New Purchase Order/ });
    await order.getByLabel('Select Supplier').selectOption({ label: 'Sri Lakshmi Traders' });
    for (const [search, name, quantity] of [
      ['cotton', 'Cotton T-Shirt', '10'],
      ['amul', 'Amul Butter 500g', '4'],
    ] as const) {
      await order.getByPlaceholder('Search product...').fill(search);
      await order
        .getByRole('list', { name: 'Matching products' })
        .getByRole('button', { name: new RegExp(name) })
        .click();
      await order.getByLabel(`Quantity of ${name}`).fill(quantity);
    }
    await order.getByRole('button', { name: 'Create Order' }).click();
    await page.getByRole('button', { name: /GRN/ }).first().waitFor();
    expect(await stored('SELECT count(*), max(status) FROM purchase_orders')).toBe('1|DRAFT');

    // First receipt: 4 shirts and all the butter; second: the 6 shirts left.
    for (const [shirts, butter, queued] of [
      ['4', '4', ['4', '4']],
      // The queue keeps the first receipt's labels until they are printed: 4 + 6 shirts.
      ['6', '0', ['10', '4']],
    ] as const) {
      await page.getByRole('button', { name: /GRN/ }).first().click();
      const receipt = page.getByRole('dialog').filter({ hasText: 'Approve' });
      await receipt.getByLabel('Now Receiving of Cotton T-Shirt').fill(shirts);
      await receipt.getByLabel('Now Receiving of Amul Butter 500g').fill(butter);
      await receipt.getByRole('button', { name: /Approve/ }).click();
      await waitForPath(page, '/labels');
      const queue = page.locator('.labels-queue');
      await expect
        .poll(() => queue.getByRole('spinbutton').evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value)))
        .toEqual([...queued]);
      await page.keyboard.press('Control+i');
      await waitForTitle(page, 'Inventory');
      await page.getByRole('tab', { name: 'Purchases' }).click();
    }
    expect(await stored('SELECT status FROM purchase_orders')).toBe('RECEIVED');
    expect(
      await stored(
        "SELECT name || ':' || stock_quantity FROM products WHERE name IN ('Cotton T-Shirt', 'Amul Butter 500g') ORDER BY name",
      ),
    ).toBe('Amul Butter 500g:24\nCotton T-Shirt:23');
    expect(await stored('SELECT group_concat(received_quantity) FROM po_items ORDER BY id')).toBe('10,4');

    // At the till the shirt shows its picture and its line carries 18 %.
    await page.keyboard.press('Control+b');
    await waitForTitle(page, 'Billing');
    const search = page.getByRole('textbox', { name: 'Search products' });
    await search.fill('cotton');
    const result = page
      .getByRole('listbox', { name: 'Product results' })
      .getByRole('option', { name: /Cotton T-Shirt/ });
    await result.locator('img').waitFor();
    await result.click();
    await page.locator('.till-line[data-product="Cotton T-Shirt"] img').waitFor();
    await page.getByLabel('Cash Tendered').fill('500');
    await page.keyboard.press('Control+s');
    await page.getByText(/Bill BILL-00001 processed/).waitFor();
    expect(
      await stored(
        "SELECT product_name, quantity, gst_rate, round(gst_amount, 2), total FROM bill_items WHERE bill_id = (SELECT id FROM bills WHERE bill_number = 'BILL-00001')",
      ),
    ).toBe('Cotton T-Shirt|1|18.0|62.82|349.0');
    expect(await stored("SELECT stock_quantity FROM products WHERE name = 'Cotton T-Shirt'")).toBe('22');
    expect(await stored('PRAGMA integrity_check')).toBe('ok');
  });
});
