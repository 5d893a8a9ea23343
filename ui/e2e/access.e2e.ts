// The owner's user management, two-factor sign-in with codes from oathtool, and supervisor approval.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import type { Dialog, Page } from 'playwright-core';
import type { AppServer } from './appServer';
import { useJourneys } from './hooks';
import type { Session } from './browser';
import { changedImage, queryImage, savedImage, storeImage } from './image';
import {
  errorsIn,
  firstStart,
  PINS,
  SHOTS,
  signIn,
  signInAs,
  signInScreen,
  typeOnKeypad,
  waitForPath,
} from './journey';

let server: AppServer;
let session: Session;
let page: Page;
// Each browser dialog is answered by the next entry: true accepts, false dismisses, text is typed.
let answers: Array<boolean | string>;
let dialogs: string[];

useJourneys((j) => {
  ({ server, session, page } = j);
  answers = [];
  dialogs = [];
  page.on('dialog', (d: Dialog) => {
    dialogs.push(d.message());
    const answer = answers.shift();
    void (answer === undefined || answer === false ? d.dismiss() : d.accept(answer === true ? undefined : answer));
  });
});

/** The code an authenticator app shows for the secret, `offset` seconds from now. */
function oathtool(secret: string, offsetSeconds = 0): string {
  const args = ['--totp', '-b', secret];
  if (offsetSeconds !== 0) args.push('-N', `now ${offsetSeconds > 0 ? '+' : '-'} ${Math.abs(offsetSeconds)} seconds`);
  return execFileSync('oathtool', args, { encoding: 'utf8' }).trim();
}

const toast = (text: string) => page.locator('.toast', { hasText: text });

async function logOut() {
  answers.push(true);
  await page.locator('.user-button').click();
  await signInScreen(page).waitFor();
}

async function openSettings() {
  await page.keyboard.press('Control+x');
  await waitForPath(page, '/settings');
}

describe('user management', () => {
  it('the owner adds, changes and removes users; PINs are checked and never stored in clear', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    await openSettings();
    const card = page.locator('section', {
      has: page.getByRole('heading', { name: 'User & Role Management (Owner Only)' }),
    });
    const row = (name: string) => card.locator(`.user-row[data-username="${name}"]`);
    await row('Owner').waitFor();
    expect(await card.locator('.user-row-name').allTextContents()).toEqual(['Owner', 'Cashier', 'Admin']);
    expect(await row('Owner').getByRole('button').count()).toBe(1);
    expect(await row('Owner').getByRole('button').getAttribute('title')).toBe('Change PIN');

    const username = card.getByPlaceholder('e.g. John');
    const pin = card.getByPlaceholder('****');
    expect(await pin.getAttribute('type')).toBe('password');
    expect(await pin.getAttribute('maxlength')).toBe('4');
    const add = card.getByRole('button', { name: 'Add User' });

    await add.click();
    await toast('Please fill all fields').waitFor();
    // Moving between screens keeps the toast.
    await page.keyboard.press('Control+d');
    await waitForPath(page, '/dashboard');
    expect(await toast('Please fill all fields').count()).toBe(1);
    await openSettings();
    await username.fill('Ravi');
    await pin.fill('ab12');
    await add.click();
    await toast('PIN must be exactly 4 digits').waitFor();
    await pin.fill('4444');
    await card.getByRole('combobox').selectOption({ label: 'Admin (Full Access, no user mgmt)' });
    await add.click();
    await toast('User added successfully').waitFor();
    await row('Ravi').waitFor();
    expect(await username.inputValue()).toBe('');
    expect(await row('Ravi').locator('.user-row-role').textContent()).toBe('ADMIN');

    await username.fill('Ravi');
    await pin.fill('5555');
    await add.click();
    await toast('Failed to add user. Username might already exist.').waitFor();

    answers = [true];
    await row('Ravi').getByRole('button', { name: 'Toggle Role (Admin/Cashier)' }).click();
    await toast('Role changed to CASHIER').waitFor();
    expect(dialogs.at(-1)).toBe("Change Ravi's role from ADMIN to CASHIER?");
    await page.waitForFunction(
      () => document.querySelector('.user-row[data-username="Ravi"] .user-row-role')?.textContent === 'CASHIER',
    );

    // A new user may not take a PIN another user has.
    await username.fill('Meena');
    await pin.fill(PINS.cashier);
    await add.click();
    await toast('That PIN is already in use. Choose another.').waitFor();

    // The owner's reset: the new PIN twice, in masked fields.
    await row('Ravi').getByRole('button', { name: 'Change PIN' }).click();
    const pinDialog = page.getByRole('dialog', { name: 'Enter new PIN for Ravi:' });
    const fields = pinDialog.locator('input');
    expect(await fields.evaluateAll((els) => els.map((e) => (e as HTMLInputElement).type))).toEqual([
      'password',
      'password',
    ]);
    const save = pinDialog.getByRole('button', { name: 'Save PIN' });
    for (const [first, second, message] of [
      ['12a4', '12a4', 'PIN must be exactly 4 digits'],
      ['6666', '6667', 'The two new PINs differ'],
      [PINS.admin, PINS.admin, 'That PIN is already in use. Choose another.'],
    ]) {
      await fields.nth(0).fill(first);
      await fields.nth(1).fill(second);
      await save.click();
      await pinDialog.getByRole('alert').filter({ hasText: message }).waitFor();
    }
    await fields.nth(0).fill('6666');
    await fields.nth(1).fill('6666');
    await save.click();
    await toast('PIN updated successfully').waitFor();
    await pinDialog.waitFor({ state: 'detached' });
    await page.screenshot({ path: `${SHOTS}user-management.png` });

    const image = await savedImage(page);
    expect(queryImage(image, "SELECT role, needs_pin_reset, length(pin) > 4 FROM users WHERE username = 'Ravi'")).toBe(
      'CASHIER|0|1',
    );
    expect(
      queryImage(image, "SELECT COUNT(*) FROM users WHERE pin GLOB '*[0-9][0-9][0-9][0-9]*' AND length(pin) = 4"),
    ).toBe('0');

    // The new PIN signs Ravi in as a cashier.
    await logOut();
    answers = [];
    await signInAs(page, '6666');
    await waitForPath(page, '/billing');
    await logOut();

    await signInAs(page, PINS.owner);
    await openSettings();
    answers = [false];
    await row('Ravi').getByRole('button', { name: 'Delete User' }).click();
    expect(dialogs.at(-1)).toBe('Are you sure you want to delete user Ravi?');
    answers = [true];
    await row('Ravi').getByRole('button', { name: 'Delete User' }).click();
    await toast('User deleted').waitFor();
    await row('Ravi').waitFor({ state: 'detached' });
    // Each change is in the audit trail with the owner as its author, and no PIN in it.
    const audit = queryImage(
      await savedImage(page),
      "SELECT group_concat(user_id || ' ' || action || ' ' || details, char(10)) FROM audit_log WHERE action LIKE 'USER_%'",
    );
    expect(audit.split('\n')).toEqual([
      '1 USER_CREATED Owner created Ravi (ADMIN)',
      '1 USER_ROLE_CHANGED Owner changed Ravi from ADMIN to CASHIER',
      '1 USER_PIN_CHANGED Owner set a new PIN for Ravi',
      '1 USER_DELETED Owner deleted Ravi (CASHIER)',
    ]);

    const logged = session.consoleLines.map((l) => l.text).join('\n');
    for (const p of ['4444', '5555', '6666', ...Object.values(PINS)]) expect(logged).not.toContain(p);
    expect(await page.evaluate(() => document.body.innerText)).not.toMatch(/\b(4444|5555|6666)\b/);
    expect(errorsIn(session.consoleLines)).toEqual([]);
  });

  it('an admin sees no owner cards; settings still open', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.admin);
    await openSettings();
    await page.getByRole('heading', { name: '🌍 Currency Management' }).waitFor();
    expect(await page.getByRole('heading', { name: 'User & Role Management (Owner Only)' }).count()).toBe(0);
    expect(await page.getByRole('heading', { name: 'Security & Two-Factor Authentication' }).count()).toBe(0);
  });
});

describe('two-factor sign-in', () => {
  it('the owner enrols with a code from an authenticator, then signs in with a fresh code; an old code is refused', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    await openSettings();
    const card = page.locator('section', {
      has: page.getByRole('heading', { name: 'Security & Two-Factor Authentication' }),
    });
    await card.getByText('Set up Two-Factor Authentication').waitFor();
    await card.getByRole('button', { name: 'Set up 2FA' }).click();

    const qr = card.getByAltText('2FA QR Code');
    await qr.waitFor();
    expect(
      await qr.evaluate((img) => [(img as HTMLImageElement).naturalWidth, (img as HTMLImageElement).width]),
    ).toEqual([256, 256]);
    const secret = ((await card.locator('.twofa-secret').textContent()) ?? '').trim();
    expect(secret).toMatch(/^[A-Z2-7]{32}$/);
    await page.screenshot({ path: `${SHOTS}twofa-confirming.png` });

    // Stored but not yet required: sign-in ignores it.
    let image = await savedImage(page);
    expect(queryImage(image, "SELECT totp_secret = '" + secret + "', totp_enrolled FROM users WHERE id = 1")).toBe(
      '1|0',
    );

    const input = card.getByPlaceholder('000000');
    const confirm = card.getByRole('button', { name: 'Confirm & Enable 2FA' });
    await input.fill('12ab34');
    expect(await input.inputValue()).toBe('1234');
    expect(await confirm.isDisabled()).toBe(true);
    const wrong = oathtool(secret) === '000000' ? '111111' : '000000';
    await input.fill(wrong);
    await confirm.click();
    await page.locator('.toast', { hasText: 'Invalid code. Try again.' }).waitFor();
    expect(await input.inputValue()).toBe('');

    await input.fill(oathtool(secret));
    await confirm.click();
    await page.locator('.toast', { hasText: '2FA enabled successfully' }).waitFor();
    await card.getByText('2FA is Active').waitFor();
    await page.screenshot({ path: `${SHOTS}twofa-active.png` });
    image = await savedImage(page);
    expect(queryImage(image, 'SELECT totp_enrolled FROM users WHERE id = 1')).toBe('1');
    // The session never holds the secret.
    expect(await page.evaluate(() => sessionStorage.getItem('storvane_session'))).not.toContain(secret);

    await logOut();
    await signIn(page, PINS.owner);
    await page.getByRole('heading', { name: 'Two-Factor Authentication' }).waitFor();
    await page.locator('.toast', { hasText: 'PIN accepted. Enter your 2FA code.' }).waitFor();
    await page.getByText('User: Owner').waitFor();
    expect(await page.evaluate(() => sessionStorage.getItem('storvane_session'))).toBe(
      '{"state":{"user":null},"version":0}',
    );

    await page.getByRole('button', { name: 'VERIFY' }).click();
    await page.getByText('Enter a 6-digit code').waitFor();
    // Two steps old: outside the window.
    await typeOnKeypad(page, oathtool(secret, -60));
    expect(await page.getByText('Enter a 6-digit code').count()).toBe(0);
    await page.screenshot({ path: `${SHOTS}twofa-code.png` });
    await page.getByRole('button', { name: 'VERIFY' }).click();
    await page.getByText('Invalid code. Try again.').waitFor();
    expect(await page.locator('.code-box.filled').count()).toBe(0);

    // A reload during the code step returns to the PIN screen.
    await page.reload();
    await signInScreen(page).waitFor();
    await signIn(page, PINS.owner);
    await page.getByRole('heading', { name: 'Two-Factor Authentication' }).waitFor();
    await typeOnKeypad(page, oathtool(secret));
    await page.getByRole('button', { name: 'VERIFY' }).click();
    await waitForPath(page, '/dashboard');
    await page.locator('.toast', { hasText: '2FA verification successful' }).waitFor();

    // Admins are never asked, whatever their row says; disabling lets the owner in on the PIN alone.
    await openSettings();
    answers = [true];
    await card.getByRole('button', { name: 'Disable 2FA' }).click();
    await page.locator('.toast', { hasText: '2FA disabled' }).waitFor();
    expect(dialogs.at(-1)).toBe('Disable 2FA? This reduces account security.');
    await card.getByText('Set up Two-Factor Authentication').waitFor();
    image = await savedImage(page);
    expect(
      queryImage(image, "SELECT totp_enrolled, totp_secret = '' OR totp_secret IS NULL FROM users WHERE id = 1"),
    ).toBe('0|1');
    await logOut();
    await signInAs(page, PINS.owner);
    await waitForPath(page, '/dashboard');
    expect(errorsIn(session.consoleLines)).toEqual([]);
  });

  it('"Cancel & Logout" leaves the code step for the PIN screen', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    await openSettings();
    const card = page.locator('section', {
      has: page.getByRole('heading', { name: 'Security & Two-Factor Authentication' }),
    });
    await card.getByRole('button', { name: 'Set up 2FA' }).click();
    const secret = ((await card.locator('.twofa-secret').textContent()) ?? '').trim();
    await card.getByPlaceholder('000000').fill(oathtool(secret, 30));
    await card.getByRole('button', { name: 'Confirm & Enable 2FA' }).click();
    await card.getByText('2FA is Active').waitFor();
    await logOut();
    await signIn(page, PINS.owner);
    await page.getByRole('button', { name: 'Cancel & Logout' }).click();
    await signInScreen(page).waitFor();
  });
});

describe('supervisor approval', () => {
  const ask = () => page.evaluate(() => window.dispatchEvent(new Event('requireAdminAuth')));
  const dialog = () => page.getByRole('dialog', { name: 'Authorization Required' });

  it('a cashier gets the dialog: their own PIN is refused, the owner’s PIN grants, the cashier stays', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.cashier);
    await ask();
    await dialog().waitFor();
    await dialog().getByText('Supervisor PIN Required').waitFor();
    await page.screenshot({ path: `${SHOTS}supervisor-dialog.png` });

    await dialog().getByRole('button', { name: 'VERIFY' }).click();
    expect(await dialog().getByRole('alert').count()).toBe(0);

    await typeOnKeypad(page, PINS.cashier);
    expect(await dialog().locator('.pin-dot.filled').count()).toBe(4);
    await dialog().getByRole('button', { name: 'VERIFY' }).click();
    await dialog().getByText('Invalid Admin PIN').waitFor();
    expect(await dialog().locator('.pin-dot.filled').count()).toBe(0);
    await page.screenshot({ path: `${SHOTS}supervisor-refused.png` });

    // A digit clears the error; DEL takes the last one back; keys on the keyboard do nothing here.
    await typeOnKeypad(page, '19');
    expect(await dialog().getByText('Invalid Admin PIN').count()).toBe(0);
    await dialog().getByRole('button', { name: 'DEL' }).click();
    await page.keyboard.type('5');
    expect(await dialog().locator('.pin-dot.filled').count()).toBe(1);
    await typeOnKeypad(page, '111');
    await dialog().getByRole('button', { name: 'VERIFY' }).click();
    await dialog().waitFor({ state: 'detached' });
    expect(await page.locator('.user-name').textContent()).toBe('Cashier');

    // Closing, or a click outside, refuses.
    await ask();
    await dialog().getByRole('button', { name: 'Close' }).click();
    await dialog().waitFor({ state: 'detached' });
    await ask();
    await dialog().waitFor();
    await page.mouse.click(10, 10);
    await dialog().waitFor({ state: 'detached' });
  });

  it('an admin is never shown the dialog', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.admin);
    await ask();
    await page.keyboard.press('Control+d');
    expect(await dialog().count()).toBe(0);
  });
});

describe('limits on PINs and rights read from the users table', () => {
  const lockText = () => page.getByRole('alert').filter({ hasText: /^Too many wrong PINs\. Try again in \d+ s\.$/ });

  it('five wrong PINs lock the sign-in; the sixth cannot be tried, and a reload still shows the lock', async () => {
    await firstStart(page, server.url);
    for (let i = 1; i <= 4; i++) {
      await signIn(page, '9999');
      // A wrong PIN clears the digits once its answer is in.
      await page.waitForFunction(() => document.querySelectorAll('.pin-dot.filled').length === 0);
    }
    await toast('Invalid PIN').first().waitFor();
    expect(await lockText().count()).toBe(0);
    await signIn(page, '9999');
    await lockText().waitFor();
    expect(await page.getByRole('button', { name: 'SIGN IN' }).isDisabled()).toBe(true);
    // The sixth try: keys do nothing while the lock lasts.
    await page.keyboard.type(PINS.owner);
    await page.keyboard.press('Enter');
    expect(await page.locator('.pin-dot.filled').count()).toBe(0);
    await page.screenshot({ path: `${SHOTS}signin-locked.png` });

    await page.reload();
    await signInScreen(page).waitFor();
    await lockText().waitFor();
    expect(await page.getByRole('button', { name: '1', exact: true }).isDisabled()).toBe(true);
    const image = await savedImage(page);
    expect(queryImage(image, "SELECT wrong_tries, locks FROM signin_locks WHERE door = 'signin'")).toBe('0|1');
    expect(queryImage(image, "SELECT details FROM audit_log WHERE action = 'SIGNIN_LOCK'")).toBe(
      'Sign-in locked for 30 s after 5 wrong PINs in a row',
    );
  });

  it('a deleted "Admin" is still absent after a reload, and its PIN signs nobody in', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.owner);
    await openSettings();
    const row = (name: string) => page.locator(`.user-row[data-username="${name}"]`);
    answers = [true];
    await row('Admin').getByRole('button', { name: 'Delete User' }).click();
    await toast('User deleted').waitFor();
    await row('Admin').waitFor({ state: 'detached' });

    await page.reload();
    await page.locator('.topbar').waitFor();
    await openSettings();
    await row('Owner').waitFor();
    expect(await page.locator('.user-row-name').allTextContents()).toEqual(['Owner', 'Cashier']);
    await logOut();
    await signIn(page, PINS.admin);
    await toast('Invalid PIN').waitFor();
    expect(queryImage(await savedImage(page), "SELECT COUNT(*) FROM users WHERE username = 'Admin'")).toBe('0');
  });

  it('a demoted admin loses the admin screens at once, and a deleted one is signed out', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.admin);
    await waitForPath(page, '/dashboard');
    // The owner demotes Admin while Admin's session still says ADMIN.
    await storeImage(page, changedImage(await savedImage(page), "UPDATE users SET role = 'CASHIER' WHERE id = 2"));
    await page.reload();
    await waitForPath(page, '/billing');
    await page.getByRole('navigation', { name: 'Main' }).getByText('Billing').waitFor();
    expect(await page.getByRole('navigation', { name: 'Main' }).getByText('Dashboard').count()).toBe(0);
    await page.keyboard.press('Control+d');
    await page.keyboard.press('Control+x');
    expect(await page.evaluate(() => location.hash)).toBe('#/billing');
    expect(JSON.parse((await page.evaluate(() => sessionStorage.getItem('storvane_session'))) ?? 'null')).toMatchObject(
      {
        state: { user: { id: 2, role: 'CASHIER' } },
      },
    );

    await storeImage(page, changedImage(await savedImage(page), 'DELETE FROM users WHERE id = 2'));
    await page.reload();
    await signInScreen(page).waitFor();
    expect(await page.evaluate(() => sessionStorage.getItem('storvane_session'))).toBe(
      '{"state":{"user":null},"version":0}',
    );
  });

  it('a user changes their own PIN: the current one first, then the new one twice', async () => {
    await firstStart(page, server.url);
    await signInAs(page, PINS.cashier);
    await page.getByRole('button', { name: 'Change my PIN' }).click();
    const dialog = page.getByRole('dialog', { name: 'Change my PIN' });
    const fields = dialog.locator('input');
    expect(await fields.evaluateAll((els) => els.map((e) => (e as HTMLInputElement).type))).toEqual([
      'password',
      'password',
      'password',
    ]);
    const save = dialog.getByRole('button', { name: 'Save PIN' });
    for (const [current, first, second, message] of [
      ['9999', '4567', '4567', 'Current PIN is incorrect'],
      [PINS.cashier, PINS.owner, PINS.owner, 'That PIN is already in use. Choose another.'],
      [PINS.cashier, '4567', '4568', 'The two new PINs differ'],
    ]) {
      await fields.nth(0).fill(current);
      await fields.nth(1).fill(first);
      await fields.nth(2).fill(second);
      await save.click();
      await dialog.getByRole('alert').filter({ hasText: message }).waitFor();
    }
    await fields.nth(0).fill(PINS.cashier);
    await fields.nth(1).fill('4567');
    await fields.nth(2).fill('4567');
    await save.click();
    await toast('PIN updated successfully').waitFor();
    await dialog.waitFor({ state: 'detached' });

    await logOut();
    await signIn(page, PINS.cashier);
    await toast('Invalid PIN').waitFor();
    await signInAs(page, '4567');
    expect(await page.locator('.user-name').textContent()).toBe('Cashier');
    const image = await savedImage(page);
    expect(queryImage(image, "SELECT user_id || ' ' || details FROM audit_log WHERE action = 'USER_PIN_CHANGED'")).toBe(
      '3 Cashier changed their own PIN',
    );
    const logged = session.consoleLines.map((l) => l.text).join('\n');
    for (const p of ['4567', PINS.cashier]) expect(logged).not.toContain(p);
  });
});
