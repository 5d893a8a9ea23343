import { describe, expect, it, vi } from 'vitest';
import type { StorvaneHost } from '../src/platform/host';

describe('showToast', () => {
  it('hands each toast, with the next id, to every mounted area; with none it is dropped', async () => {
    const { showToast, subscribeToToasts } = await import('../src/shared/toast');
    const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
    showToast('nobody hears this');
    await tick();
    const a: unknown[] = [];
    const b: unknown[] = [];
    const stopA = subscribeToToasts((t) => a.push(t));
    const stopB = subscribeToToasts((t) => b.push(t));
    showToast('Saved', 'success');
    await tick();
    stopA();
    showToast('Invalid PIN', 'error');
    showToast('Hello');
    await tick();
    stopB();
    showToast('gone with its area');
    await tick();
    expect(a).toEqual([{ id: 2, message: 'Saved', type: 'success' }]);
    expect(b).toEqual([
      { id: 2, message: 'Saved', type: 'success' },
      { id: 3, message: 'Invalid PIN', type: 'error' },
      { id: 4, message: 'Hello', type: 'info' },
    ]);
  });
});

describe('confirmDialog', () => {
  function withHost(answer: () => Promise<unknown>) {
    const calls: Array<[string, Record<string, unknown>]> = [];
    const host: StorvaneHost = {
      invoke: (command, args) => {
        calls.push([command, args]);
        return answer();
      },
    };
    (globalThis as { __STORVANE_HOST__?: StorvaneHost }).__STORVANE_HOST__ = host;
    return calls;
  }

  it.each([
    ['Yes', true],
    ['No', false],
    [null, false],
  ])('in the host, the dialog answering %j gives %s', async (pressed, expected) => {
    const calls = withHost(() => Promise.resolve(pressed));
    const { confirmDialog } = await import('../src/shared/confirmDialog');
    expect(await confirmDialog('Are you sure you want to log out?', 'Log Out')).toBe(expected);
    expect(calls).toEqual([
      [
        'dialog_message',
        { message: 'Are you sure you want to log out?', title: 'Log Out', kind: 'warning', buttons: ['Yes', 'No'] },
      ],
    ]);
  });

  it('in the host, a failing dialog counts as no; the title defaults to "Confirm"', async () => {
    // The host bridge rejects with the error text, not an Error; this stands in for it.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- mirrors the host's string rejection
    const calls = withHost(() => Promise.reject('dialog refused'));
    const { confirmDialog } = await import('../src/shared/confirmDialog');
    expect(await confirmDialog('Delete?')).toBe(false);
    expect(calls[0][1].title).toBe('Confirm');
  });

  it('in a browser, the confirm box with the message only', async () => {
    const confirm = vi.fn(() => true);
    vi.stubGlobal('window', { confirm });
    const { confirmDialog } = await import('../src/shared/confirmDialog');
    expect(await confirmDialog('Disable 2FA? This reduces account security.', 'Disable 2FA')).toBe(true);
    expect(confirm).toHaveBeenCalledWith('Disable 2FA? This reduces account security.');
  });
});
