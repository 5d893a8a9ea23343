// @vitest-environment jsdom
// Failures in the access screens say what went wrong: a database error during a supervisor
// approval is not a wrong PIN, and the owner's cards show why they have nothing to show.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

afterEach(cleanup);

const CASHIER = { id: 3, username: 'Asha', role: 'CASHIER', totp_enrolled: 0 };
const OWNER = { id: 1, username: 'Owner', role: 'SUPERADMIN', totp_enrolled: 0 };

async function mockUsers(overrides: Record<string, unknown>) {
  vi.doMock('../src/access/userService', async (original) => ({
    ...(await original<typeof import('../src/access/userService')>()),
    ...overrides,
  }));
}

describe('supervisor approval', () => {
  it.each([
    ['no user has the PIN', async () => null, 'Invalid Admin PIN'],
    ["a cashier's PIN", async () => CASHIER, 'Invalid Admin PIN'],
    [
      'the lookup failing',
      async () => {
        throw new Error('database disk image is malformed');
      },
      'PIN check failed: database disk image is malformed',
    ],
  ])('%s: the dialog stays open and says so', async (_, lookup, message) => {
    await mockUsers({ findUserByPin: vi.fn(lookup) });
    const { useSessionStore } = await import('../src/access/sessionStore');
    const { AdminAuthDialog } = await import('../src/access/AdminAuthDialog');
    useSessionStore.setState({ user: CASHIER });
    render(createElement(AdminAuthDialog));
    let granted: boolean | undefined;
    act(
      () =>
        void useSessionStore
          .getState()
          .promptAdmin()
          .then((g) => (granted = g)),
    );
    for (const d of ['1', '2', '3', '4']) fireEvent.click(screen.getByRole('button', { name: d }));
    fireEvent.click(screen.getByRole('button', { name: 'VERIFY' }));
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(screen.getByRole('dialog', { name: 'Authorization Required' })).toBeTruthy();
    expect(screen.getByLabelText('0 of 4 digits entered')).toBeTruthy();
    expect(granted).toBeUndefined();
  });
});

describe("the owner's cards when the core cannot be read", () => {
  it('the user list says it could not be read, and why', async () => {
    await mockUsers({ listUsers: vi.fn().mockRejectedValue(new Error('no such table: users')) });
    const { UserManagementCard } = await import('../src/access/UserManagementCard');
    render(createElement(UserManagementCard));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'The user list could not be read: no such table: users',
    );
  });

  it('the user list drops its error once a read succeeds', async () => {
    const listUsers = vi.fn().mockRejectedValueOnce(new Error('database is locked')).mockResolvedValue([OWNER]);
    await mockUsers({ listUsers, createUser: vi.fn(async () => null) });
    const { UserManagementCard } = await import('../src/access/UserManagementCard');
    render(createElement(UserManagementCard));
    expect((await screen.findByRole('alert')).textContent).toBe('The user list could not be read: database is locked');
    // Adding a user reads the list again.
    fireEvent.change(screen.getByPlaceholderText('e.g. John'), { target: { value: 'Ravi' } });
    fireEvent.change(screen.getByPlaceholderText('****'), { target: { value: '4321' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add User' }));
    expect(await screen.findByText('Owner')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('the two-factor card says its state could not be read, and why', async () => {
    vi.doMock('../src/access/totpService', async (original) => ({
      ...(await original<typeof import('../src/access/totpService')>()),
      isTotpEnrolled: vi.fn().mockRejectedValue(new Error('no such column: totp_enrolled')),
    }));
    const { useSessionStore } = await import('../src/access/sessionStore');
    const { TwoFactorCard } = await import('../src/access/TwoFactorCard');
    useSessionStore.setState({ user: OWNER });
    render(createElement(TwoFactorCard));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'The two-factor state could not be read: no such column: totp_enrolled',
    );
    expect(screen.queryByRole('button', { name: /Set up 2FA|Disable 2FA/ })).toBeNull();
  });
});
