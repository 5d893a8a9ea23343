// @vitest-environment jsdom
// The settings screen over the real core: what is refused before writing, what a save stores,
// and a failed write named in its toast with the entered values kept.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createElement } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadApp, PINS } from './helpers';

vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

afterEach(() => {
  cleanup();
  vi.doUnmock('../src/data/settingsService');
});

async function openSettings(failingKey?: string) {
  if (failingKey)
    vi.doMock('../src/data/settingsService', async (original) => {
      const real = await original<typeof import('../src/data/settingsService')>();
      return {
        ...real,
        setSetting: (key: string, value: string) =>
          key === failingKey ? Promise.reject(new Error('disk I/O error')) : real.setSetting(key, value),
      };
    });
  const { core } = await loadApp();
  await core.openNew(false, PINS);
  await (await import('../src/data/settingsStore')).settingsStore.load();
  const { useSessionStore } = await import('../src/access/sessionStore');
  useSessionStore.setState({ user: { id: 1, username: 'Owner', role: 'SUPERADMIN', totp_enrolled: 0 } });
  const toasts: string[] = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  const { SettingsScreen } = await import('../src/settings/SettingsScreen');
  render(createElement(MemoryRouter, null, createElement(SettingsScreen)));
  await screen.findByRole('heading', { name: 'Store Profile' });
  const stored = async () =>
    Object.fromEntries(
      (await core.callCore('getSettings')).map((r: { key: string; value: string | null }) => [r.key, r.value]),
    );
  const type = (label: string, value: string) =>
    fireEvent.change(screen.getByLabelText<HTMLInputElement>(label), { target: { value } });
  const save = () => fireEvent.click(screen.getByRole('button', { name: 'Save Changes' }));
  return { core, toasts, stored, type, save };
}

describe('settings screen', () => {
  it('refuses each value that would break an invoice, the report or the engine, and writes nothing', async () => {
    const { toasts, stored, type, save } = await openSettings();
    const before = await stored();
    const cases: Array<[string, string, RegExp]> = [
      ['GSTIN (for invoice)', '29ABCDE1234F1Z5', /wrong check character: the last character should be W/],
      ['UPI ID (for QR)', 'storvane.okaxis', /name@handle/],
      ['Report Time', '', /HH:MM/],
      ['Commission %', '150', /0 to 100/],
      ['Label Width (mm)', '10', /20 to 120/],
      ['Label Height (mm)', '81', /10 to 80/],
      ['Points per Rupee', '-1', /at least 0/],
      ['AI Endpoint URL', 'file:///etc/passwd', /http or https/],
    ];
    for (const [label, value] of cases) type(label, value);
    save();
    await waitFor(() => expect(toasts).toContain('error: Some settings need correcting before they can be saved'));
    for (const [label, , message] of cases) {
      const input = screen.getByLabelText<HTMLInputElement>(label);
      expect(input.getAttribute('aria-invalid'), label).toBe('true');
      expect(document.getElementById(input.getAttribute('aria-describedby')!)!.textContent, label).toMatch(message);
    }
    expect(await stored()).toEqual(before);
  });

  it('stores the profile with the fixed tag, the phone and a sound GSTIN, then says so', async () => {
    const { core, toasts, stored, type, save } = await openSettings();
    type('Store Name', 'Main Street Stores');
    type('Store Address', '12, MG Road, Bengaluru');
    type('Store Phone', '080 2222 3333');
    type('GSTIN (for invoice)', '27aapfu0939f1zv');
    type('UPI ID (for QR)', 'mainstreet@okaxis');
    type('Report Time', '21:30');
    type('Points per Rupee', '0.5');
    save();
    await waitFor(() => expect(toasts).toContain('success: Settings saved ✅'));
    expect(await stored()).toMatchObject({
      store_name: 'ZNT Main Street Stores',
      store_address: '12, MG Road, Bengaluru',
      store_phone: '080 2222 3333',
      gstin: '27AAPFU0939F1ZV',
      upi_id: 'mainstreet@okaxis',
      daily_report_time: '21:30',
    });
    expect((await core.callCore('getLoyaltyConfig')).points_per_rupee).toBe(0.5);
    // The field shows the name after the tag, as stored.
    expect(screen.getByLabelText<HTMLInputElement>('Store Name').value).toBe('Main Street Stores');
  });

  it('names a failed write in an error toast and keeps what was entered', async () => {
    const { toasts, stored, type, save } = await openSettings('store_address');
    type('Store Address', '12, MG Road');
    type('Store Phone', '080 2222 3333');
    save();
    await waitFor(() => expect(toasts.some((t) => t.startsWith('error: Not saved: Store Address'))).toBe(true));
    expect(toasts.some((t) => t.includes('Settings saved'))).toBe(false);
    expect(screen.getByLabelText<HTMLInputElement>('Store Address').value).toBe('12, MG Road');
    const now = await stored();
    expect(now.store_address ?? '').toBe('');
    expect(now.store_phone).toBe('080 2222 3333');
  });

  it('refuses a logo over 1 MB and keeps the one there', async () => {
    const { toasts } = await openSettings();
    const big = new File([new Uint8Array(1024 * 1024 + 1)], 'logo.png', { type: 'image/png' });
    fireEvent.change(screen.getByLabelText('Logo file'), { target: { files: [big] } });
    await waitFor(() => expect(toasts).toContain('error: The logo must be at most 1 MB'));
    expect(screen.queryByRole('button', { name: 'Reset to Default' })).toBeNull();
  });
});
