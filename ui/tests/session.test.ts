// Sign-in and the session over the real core with a fresh database.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { loadApp } from './helpers';

class MemoryStorage {
  items = new Map<string, string>();
  getItem = (k: string) => this.items.get(k) ?? null;
  setItem = (k: string, v: string) => void this.items.set(k, String(v));
  removeItem = (k: string) => void this.items.delete(k);
}

let session: MemoryStorage;

beforeEach(() => {
  session = new MemoryStorage();
  vi.stubGlobal('sessionStorage', session);
  vi.stubGlobal('window', new EventTarget());
});

async function signedOutApp() {
  const app = await loadApp();
  const pins = await app.core.callCore('makeInitialPins', '1111', '2222', '3333');
  await app.database.initDatabase(pins);
  const store = await import('../src/access/sessionStore');
  const totp = await import('../src/access/totpService');
  const users = await import('../src/access/userService');
  return { ...app, ...store, totp, users, state: () => store.useSessionStore.getState() };
}

const stored = (): unknown => JSON.parse(session.getItem('storvane_session') ?? 'null');

describe('login', () => {
  it.each([
    ['1111', { username: 'Owner', role: 'SUPERADMIN' }],
    ['2222', { username: 'Admin', role: 'ADMIN' }],
    ['3333', { username: 'Cashier', role: 'CASHIER' }],
  ])('PIN %s signs in %j and keeps only id, username, role and enrolment in session storage', async (pin, who) => {
    const app = await signedOutApp();
    expect(await app.state().login(pin)).toBe(true);
    const user = app.state().user;
    expect(user).toMatchObject({ ...who, totp_enrolled: 0 });
    expect(Object.keys(user ?? {}).sort()).toEqual(['id', 'role', 'totp_enrolled', 'username']);
    expect(stored()).toEqual({ state: { user }, version: 0 });
    expect(session.getItem('storvane_session')).not.toContain(pin);
    expect(session.getItem('storvane_session')).not.toMatch(/pbkdf2|totp_secret|pin/);
  });

  it.each(['9999', '111', '', 'abcd', '11111'])('PIN %j matches nobody', async (pin) => {
    const app = await signedOutApp();
    expect(await app.state().login(pin)).toBe(false);
    expect(app.state().user).toBeNull();
  });

  it('an enrolled owner is asked for a code; an enrolled admin is not', async () => {
    const app = await signedOutApp();
    await app.totp.markTotpEnrolled(1);
    await app.totp.markTotpEnrolled(2);
    expect(await app.state().login('2222')).toBe(true);
    app.state().logout();

    expect(await app.state().login('1111')).toBe('TOTP_REQUIRED');
    expect(app.state()).toMatchObject({ user: null, totpRequired: true, pendingTotpUser: { username: 'Owner' } });
    expect(stored()).toEqual({ state: { user: null }, version: 0 });

    app.state().completeTotpLogin();
    expect(app.state()).toMatchObject({ pendingTotpUser: null, totpRequired: false, user: { username: 'Owner' } });
    app.state().logout();
    expect(app.state()).toMatchObject({ user: null, pendingTotpUser: null, totpRequired: false });
  });

  it('a reload keeps the signed-in user and drops a pending code step', async () => {
    const app = await signedOutApp();
    expect(await app.state().login('2222')).toBe(true);
    vi.resetModules();
    const again = await import('../src/access/sessionStore');
    expect(again.useSessionStore.getState().user).toMatchObject({ username: 'Admin', role: 'ADMIN' });

    await app.totp.markTotpEnrolled(1);
    app.state().logout();
    expect(await app.state().login('1111')).toBe('TOTP_REQUIRED');
    vi.resetModules();
    const third = await import('../src/access/sessionStore');
    expect(third.useSessionStore.getState()).toMatchObject({ user: null, pendingTotpUser: null });
  });

  it('a stored session that is not a user record is ignored', async () => {
    session.setItem('storvane_session', JSON.stringify({ state: { user: { username: 'x' } }, version: 0 }));
    vi.resetModules();
    const { useSessionStore } = await import('../src/access/sessionStore');
    expect(useSessionStore.getState().user).toBeNull();
  });
});

describe('wrong PINs', () => {
  it('the fifth wrong PIN in a row locks sign-in, even for a right PIN', async () => {
    const app = await signedOutApp();
    for (const pin of ['9999', '8888', '111', '7777']) expect(await app.state().login(pin)).toBe(false);
    expect(await app.state().login('6666')).toEqual({ locked: 30 });
    expect(await app.state().login('2222')).toEqual({ locked: 30 });
    expect(app.state().user).toBeNull();
    // The sign-in screen reads the lock from the core when it opens.
    expect(await app.users.signInLockSeconds()).toBe(30);
  });
});

describe('revalidateSession', () => {
  it('a demoted user gets the role of the users table; a deleted one is signed out', async () => {
    const app = await signedOutApp();
    expect(await app.state().login('2222')).toBe(true);
    expect(await app.sessionStore.requireRole('ADMIN', 'SUPERADMIN')).toBe(true);

    await app.users.changeRole(2, 'CASHIER', 1);
    expect(app.state().user?.role).toBe('ADMIN'); // nothing read yet
    expect(await app.requireManager()).toBe(false);
    expect(app.state().user).toMatchObject({ id: 2, role: 'CASHIER' });
    expect(stored()).toMatchObject({ state: { user: { id: 2, role: 'CASHIER' } } });

    await app.users.deleteUser(2, 1);
    expect(await app.revalidateSession()).toBeNull();
    expect(app.state()).toMatchObject({ user: null, pendingTotpUser: null });
    expect(stored()).toEqual({ state: { user: null }, version: 0 });
  });

  it('a stored session naming a role the table does not give is corrected on the first check', async () => {
    const app = await signedOutApp();
    app.useSessionStore.setState({ user: { id: 3, username: 'Cashier', role: 'SUPERADMIN', totp_enrolled: 0 } });
    expect(await app.sessionStore.requireRole('SUPERADMIN')).toBe(false);
    expect(app.state().user).toEqual({ id: 3, username: 'Cashier', role: 'CASHIER', totp_enrolled: 0 });
  });
});

describe('promptAdmin', () => {
  it('raises requireAdminAuth and resolves with the answer; an answer with nothing pending is ignored', async () => {
    const { sessionStore, answerAdminRequest } = await import('../src/access/sessionStore');
    let raised = 0;
    window.addEventListener('requireAdminAuth', () => raised++);
    answerAdminRequest(true);
    const first = sessionStore.promptAdmin();
    expect(raised).toBe(1);
    answerAdminRequest(true);
    expect(await first).toBe(true);
    const second = sessionStore.promptAdmin();
    answerAdminRequest(false);
    expect(await second).toBe(false);
  });

  it('a newer request replaces an unanswered one, which is refused', async () => {
    const { sessionStore, answerAdminRequest } = await import('../src/access/sessionStore');
    const older = sessionStore.promptAdmin();
    const newer = sessionStore.promptAdmin();
    answerAdminRequest(true);
    expect(await older).toBe(false);
    expect(await newer).toBe(true);
  });
});
