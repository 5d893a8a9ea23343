// The points programme as the owner runs it: a point made worth ₹0.5 on the loyalty screen, the
// next sale at the till redeeming at that value, and the screen then showing the saving; every
// figure read back from the saved image with sqlite3.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import { SHOP_SQL } from './shop';
import { errorsIn, firstStart, PINS, SHOTS, signInAs, waitForTitle } from './journey';

let server: AppServer;
let page: Page;

useJourneys((j) => ({ server, page } = j));

const stored = async (sql: string) => queryImage(await savedImage(page), sql);
const toast = (text: string) => page.locator('.toast', { hasText: text }).first().waitFor();
const figure = (title: string) => page.locator(`[data-figure="${title}"]`);

// A small shop's history: Ravi (of the till's shop) bought last month and again today, Sita
// only today; both earned points, and Ravi redeemed some earlier. Today's bills are stamped now:
// a minute earlier put them in yesterday for a run in the first minute after local midnight.
const HISTORY = `
INSERT INTO customers (name, phone, loyalty_tier, loyalty_points) VALUES ('Sita Devi', '9123456789', 'Bronze', 0);
INSERT INTO bills (bill_number, customer_id, customer_name, gross_amount, net_amount, created_at) VALUES
  ('OLD-1', (SELECT id FROM customers WHERE phone = '9876543210'), 'Ravi Kumar', 400, 400, datetime('now', '-20 days')),
  ('OLD-2', (SELECT id FROM customers WHERE phone = '9876543210'), 'Ravi Kumar', 300, 300, datetime('now')),
  ('OLD-3', (SELECT id FROM customers WHERE phone = '9123456789'), 'Sita Devi', 200, 200, datetime('now'));
INSERT INTO reward_transactions (customer_id, type, points, note, created_at) VALUES
  ((SELECT id FROM customers WHERE phone = '9123456789'), 'EARN', 200, 'Purchase', datetime('now'));
`;

describe('loyalty', () => {
  it('the owner makes a point worth ₹0.5, and the next sale at the till redeems at that value', async () => {
    const log: Array<{ type: string; text: string }> = [];
    page.on('console', (m) => log.push({ type: m.type(), text: m.text() }));
    page.on('pageerror', (e) => log.push({ type: 'pageerror', text: e.message }));
    await firstStart(page, server.url);
    await storeImage(page, changedImage(await savedImage(page), SHOP_SQL + HISTORY));
    await page.reload();
    await signInAs(page, PINS.owner);

    await page.keyboard.press('Control+l');
    await waitForTitle(page, 'Loyalty');
    await page.getByRole('heading', { name: 'Loyalty Intelligence' }).waitFor();
    // Ravi and Sita bought today; only Ravi had bought before.
    await figure('Retention Index').getByText('50%').waitFor();
    expect(await figure('Retention Index').getAttribute('title')).toContain('1 of 2 customers came back');
    await page.screenshot({ path: `${SHOTS}loyalty-screen.png`, fullPage: true });

    // The settings menu offers only what the engine stores.
    await page.getByRole('button', { name: 'Global Rules' }).click();
    const rules = page.getByRole('dialog', { name: 'Dynamic Configurations' });
    expect(await rules.getByRole('menuitem').allTextContents()).toEqual(['Point Value (₹)', 'Tier Thresholds']);
    await rules.getByRole('menuitem', { name: 'Point Value (₹)' }).click();
    const dialog = page.getByRole('dialog', { name: 'Configure Point Value' });
    const value = dialog.getByLabel('Rupees per Point');
    expect(await value.inputValue()).toBe('0.25');
    await value.fill('-1');
    await dialog.getByRole('button', { name: 'Apply Changes' }).click();
    await dialog.getByRole('alert').filter({ hasText: 'Point value cannot be negative' }).waitFor();
    await value.fill('0.5');
    await dialog.getByRole('button', { name: 'Apply Changes' }).click();
    await toast('Loyalty settings saved');
    await dialog.waitFor({ state: 'detached' });
    expect(await stored("SELECT value FROM loyalty_config WHERE key = 'rupees_per_point'")).toBe('0.5');

    // At the till: four butters for Ravi, who redeems his 500 points at ₹0.5 each (a bill takes
    // points up to half its net total, 550 here).
    await page.keyboard.press('Control+b');
    await waitForTitle(page, 'Billing');
    await page
      .getByRole('region', { name: 'Quick Add' })
      .getByRole('button', { name: /Amul Butter/ })
      .click();
    await page.locator('.till-line[data-product="Amul Butter 500g"]').waitFor();
    await page.getByLabel('Quantity of Amul Butter 500g').fill('4');
    await page.getByRole('textbox', { name: 'Search customer by name or phone' }).fill('Ravi');
    await page.getByRole('option', { name: /Ravi Kumar/ }).click();
    await page.locator('.till-customer-panel', { hasText: 'Points: 500' }).waitFor();
    await page.getByRole('button', { name: 'Redeem Points' }).click();
    await toast('Redeemed 500 points!');
    // 4 × 275 + 12 % GST 132, less 500 × ₹0.5.
    await expect.poll(() => page.getByTestId('payable').textContent()).toBe('₹982.00');
    await page.getByLabel('Cash Tendered').fill('1000');
    await page.keyboard.press('Control+s');
    await page.getByText(/Bill BILL-\d+ processed for ₹982\.00/).waitFor();
    expect(
      await stored("SELECT points_redeemed, points_discount, net_amount FROM bills WHERE bill_number LIKE 'BILL-%'"),
    ).toBe('500|250.0|982.0');
    expect(
      await stored(
        'SELECT rt.type, rt.points FROM reward_transactions rt JOIN bills b ON b.id = rt.bill_id ' +
          "WHERE b.bill_number LIKE 'BILL-%' ORDER BY rt.id",
      ),
    ).toBe('EARN|982\nREDEEM|-500');

    // Back on the screen: the saving at the new value, and Ravi at the top of the redeemers.
    await page.keyboard.press('Control+l');
    await waitForTitle(page, 'Loyalty');
    await figure('Customer Savings').getByText('₹250').waitFor();
    expect(await figure('Customer Savings').textContent()).toContain('500 pts');
    const top = page.locator('.loyalty-redeemers li').first();
    expect(await top.textContent()).toMatch(/Ravi Kumar.*Lifetime Savings: ₹250.*500 pts/);
    expect(await page.locator('.loyalty-feed [data-ledger-row]').count()).toBe(4);
    await page.screenshot({ path: `${SHOTS}loyalty-after-sale.png`, fullPage: true });

    // Ravi's profile: the sale among his bills, and his ledger newest first, every row the
    // image holds for him, the redemption's note naming the new value.
    await page.evaluate(() => (location.hash = '#/customers'));
    await page.getByLabel('Search customers').fill('9876543210');
    await page.locator('tr[data-customer="9876543210"]').click();
    await page.getByRole('heading', { name: 'Ravi Kumar' }).waitFor();
    const saleNumber = await stored("SELECT bill_number FROM bills WHERE bill_number LIKE 'BILL-%'");
    const history = page.getByRole('region', { name: 'Transaction History' });
    await history.locator(`tr[data-bill="${saleNumber}"]`, { hasText: '₹982' }).waitFor();
    expect(await history.locator('tr[data-bill]').count()).toBe(3);
    expect(await figure('Loyalty Points').locator('strong').textContent()).toBe(
      await stored("SELECT loyalty_points FROM customers WHERE phone = '9876543210'"),
    );
    await page.getByRole('button', { name: 'View History' }).click();
    const ledger = page.getByRole('dialog', { name: 'Points Ledger' });
    await ledger.locator('tr[data-ledger-type]').first().waitFor();
    const shown = await ledger
      .locator('tr[data-ledger-type]')
      .evaluateAll((rows) => rows.map((r) => [...r.querySelectorAll('td')].slice(1).map((td) => td.textContent)));
    const kept = await stored(
      "SELECT type, points, note FROM reward_transactions WHERE customer_id = (SELECT id FROM customers WHERE phone = '9876543210') " +
        'ORDER BY created_at DESC, id DESC',
    );
    expect(shown.map(([type, points, note]) => `${type}|${Number(points?.replace(/[+,]/g, ''))}|${note}`)).toEqual(
      kept.split('\n'),
    );
    expect(shown.slice(0, 2).map(([type, points]) => `${type} ${points}`)).toEqual(['REDEEM -500', 'EARN +982']);
    expect(shown[0]?.[2]).toContain('₹250');
    await page.screenshot({ path: `${SHOTS}loyalty-profile-ledger.png` });
    expect(errorsIn(log)).toEqual([]);
  });
});
