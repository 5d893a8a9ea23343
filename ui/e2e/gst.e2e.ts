// The GST screen on a month with an intra-state bill, an inter-state bill and a voided one: the
// cards against the saved image's own sums, and the three files downloaded and read back.
import { readFile } from 'node:fs/promises';
import { Ajv } from 'ajv';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import { SHOP_SQL } from './shop';
import { firstStart, PINS, signInAs, waitForScreen } from './journey';
import { GSTR1_PORTAL_SCHEMA } from '../tests/gstr1PortalSchema';

let server: AppServer;
let page: Page;

useJourneys((j) => ({ server, page } = j));

const YEAR = new Date().getFullYear() - 1;
const GSTIN = '29ABCDE1234F1ZW';

// March of last year: two butters in Karnataka, a ghee to Maharashtra, and a voided butter bill
// on the month's last evening (local time), which still counts as a document.
const MONTH_SQL = `${SHOP_SQL}
UPDATE products SET hsn_code = '0405', uom = 'PC' WHERE name = 'Amul Butter 500g';
UPDATE products SET hsn_code = '0405', uom = 'L' WHERE name = 'Desi Ghee 1L';
INSERT OR REPLACE INTO settings (key, value) VALUES ('gstin', '${GSTIN}');
INSERT INTO bills (bill_number, gross_amount, gst_amount, net_amount, payment_mode, customer_state, status, created_at)
VALUES ('BILL-00001', 550, 66, 616, 'CASH', 'Karnataka', 'COMPLETED', '${YEAR}-03-05 05:00:00'),
       ('BILL-00002', 620, 74.4, 694.4, 'UPI', 'Maharashtra', 'COMPLETED', '${YEAR}-03-18 09:30:00'),
       ('BILL-00003', 275, 33, 308, 'CASH', 'Karnataka', 'VOID', '${YEAR}-03-31 12:00:00');
INSERT INTO bill_items (bill_id, product_id, product_name, quantity, mrp, selling_price, gst_rate, gst_amount, total)
VALUES (1, (SELECT id FROM products WHERE name = 'Amul Butter 500g'), 'Amul Butter 500g', 2, 285, 275, 12, 66, 550),
       (2, (SELECT id FROM products WHERE name = 'Desi Ghee 1L'), 'Desi Ghee 1L', 1, 650, 620, 12, 74.4, 620),
       (3, (SELECT id FROM products WHERE name = 'Amul Butter 500g'), 'Amul Butter 500g', 1, 285, 275, 12, 33, 275);
`;

const rupees = (n: number) => `₹${n.toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

async function download(button: string): Promise<{ name: string; text: string }> {
  const [file] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('group', { name: 'Month and exports' }).getByRole('button', { name: button, exact: true }).click(),
  ]);
  return { name: file.suggestedFilename(), text: await readFile(await file.path(), 'utf8') };
}

describe('GST screen', () => {
  it("shows a month's figures that match the saved bills and downloads its three files", async () => {
    await firstStart(page, server.url);
    await storeImage(page, changedImage(await savedImage(page), MONTH_SQL));
    await page.reload();
    await signInAs(page, PINS.admin);
    await page.keyboard.press('Control+g');
    await waitForScreen(page, '/gst', 'GST Reports');
    await page.getByRole('heading', { name: 'GST Compliance Panel' }).waitFor();
    await page.getByRole('combobox', { name: 'Year', exact: true }).selectOption(String(YEAR));
    await page.getByRole('combobox', { name: 'Month', exact: true }).selectOption({ label: 'March' });
    await page.getByRole('cell', { name: '12%', exact: true }).waitFor();

    // The image's own sums over the month's non-void bills.
    const image = await savedImage(page);
    const [taxable, local, inter] = queryImage(
      image,
      `SELECT SUM(i.total), SUM(CASE WHEN b.customer_state = 'Karnataka' THEN i.gst_amount ELSE 0 END),
              SUM(CASE WHEN b.customer_state <> 'Karnataka' THEN i.gst_amount ELSE 0 END)
       FROM bill_items i JOIN bills b ON b.id = i.bill_id
       WHERE b.status <> 'VOID' AND strftime('%Y-%m', b.created_at, 'localtime') = '${YEAR}-03'`,
    )
      .split('|')
      .map(Number);
    const card = (label: string) => page.getByRole('article', { name: label }).locator('.gst-card-value').textContent();
    expect(await card('Outward Taxable Supplies')).toBe(rupees(taxable));
    expect(await card('Total CGST')).toBe(rupees(local / 2));
    expect(await card('Total SGST')).toBe(rupees(local / 2));
    expect(await card('Net Tax Payable')).toBe(rupees(local + inter));
    const total = page.locator('tfoot tr td');
    expect(await total.allTextContents()).toEqual([
      'Total',
      rupees(taxable),
      rupees(local / 2),
      rupees(local / 2),
      rupees(inter),
      rupees(local + inter),
    ]);

    const csv = await download('Export CSV');
    expect(csv.name).toBe(`GSTR1_03_${YEAR}.csv`);
    expect(csv.text.split('\n').map((l) => l.split(',')[0])).toEqual(['Bill No', 'BILL-00001', 'BILL-00002']);

    const json = await download('JSON');
    expect(json.name).toBe(`GSTR1_03_${YEAR}.json`);
    expect(JSON.parse(json.text)).toMatchObject({
      gstin: GSTIN,
      fp: `03${YEAR}`,
      doc: { docdet: [{ from: 'BILL-00001', to: 'BILL-00003', totnum: 3, cancel: 1, net_issue: 2 }] },
    });

    const portal = await download('Download GSTR-1 (Portal JSON)');
    expect(portal.name).toBe(`GSTR1_Portal_03${YEAR}_${GSTIN}.json`);
    const file = JSON.parse(portal.text) as { b2cs: Array<Record<string, unknown>> };
    const validate = new Ajv({ allErrors: true }).compile(GSTR1_PORTAL_SCHEMA);
    expect(validate(file), JSON.stringify(validate.errors)).toBe(true);
    expect(file.b2cs).toEqual([
      { sply_ty: 'INTER', pos: '27', typ: 'OE', rt: 12, txval: 620, iamt: 74.4, csamt: 0 },
      { sply_ty: 'INTRA', pos: '29', typ: 'OE', rt: 12, txval: 550, camt: 33, samt: 33, csamt: 0 },
    ]);
  });
});
