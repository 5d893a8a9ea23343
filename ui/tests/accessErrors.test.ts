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
  // The session user is read again from the core before the dialog opens.
  const asked = { getSessionUser: vi.fn(async () => CASHIER), supervisorLockSeconds: vi.fn(async () => 0) };

  async function openDialog() {
    const { useSessionStore } = await import('../src/access/sessionStore');
    const { AdminAuthDialog } = await import('../src/access/AdminAuthDialog');
    useSessionStore.setState({ user: CASHIER });
    render(createElement(AdminAuthDialog));
    const answer: { granted?: boolean } = {};
    act(
      () =>
        void useSessionStore
          .getState()
          .promptAdmin('Void BILL-00012')
          .then((g) => (answer.granted = g)),
    );
    await screen.findByRole('dialog', { name: 'Authorization Required' });
    expect(screen.getByText('Void BILL-00012')).toBeTruthy();
    for (const d of ['1', '2', '3', '4']) fireEvent.click(screen.getByRole('button', { name: d }));
    fireEvent.click(screen.getByRole('button', { name: 'VERIFY' }));
    return answer;
  }

  it.each([
    ['no manager has the PIN', async () => ({ approver: null, locked_seconds: 0 }), 'Invalid Admin PIN'],
    [
      'the lookup failing',
      async () => {
        throw new Error('database disk image is malformed');
      },
      'PIN check failed: database disk image is malformed',
    ],
  ])('%s: the dialog stays open and says so', async (_, check, message) => {
    const approve = vi.fn(check);
    await mockUsers({ ...asked, approveBySupervisorPin: approve });
    const answer = await openDialog();
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(approve).toHaveBeenCalledWith('1234', 3, 'Void BILL-00012');
    expect(screen.getByRole('dialog', { name: 'Authorization Required' })).toBeTruthy();
    expect(screen.getByLabelText('0 of 4 digits entered')).toBeTruthy();
    expect(answer.granted).toBeUndefined();
  });

  it('the try that locks closes the dialog, refuses and says for how long', async () => {
    await mockUsers({ ...asked, approveBySupervisorPin: vi.fn(async () => ({ approver: null, locked_seconds: 30 })) });
    const { subscribeToToasts } = await import('../src/shared/toast');
    const toasts: string[] = [];
    const stop = subscribeToToasts((t) => toasts.push(t.message));
    const answer = await openDialog();
    await vi.waitFor(() => expect(answer.granted).toBe(false));
    expect(screen.queryByRole('dialog', { name: 'Authorization Required' })).toBeNull();
    await vi.waitFor(() => expect(toasts).toEqual(['Too many wrong supervisor PINs. Try again in 30 s.']));
    stop();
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
