// @vitest-environment jsdom
// The sales team screen rendered over the real core: who sees the allocation tiers, and what a
// save leaves stored.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadApp, PINS } from './helpers';

// jsdom's URL resolves file: addresses as http:, so the core's folder is given as a path here.
vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

afterEach(cleanup);

const ALLOCATIONS = {
  daily_allocation_pct: 1.5,
  weekly_allocation_pct: 2.5,
  monthly_allocation_pct: 3.5,
  yearly_allocation_pct: 4.5,
  custom_order_pct: 6,
};
const TIER_LABELS = ['Daily Target %', 'Weekly Target %', 'Monthly Target %', 'Yearly Target %', 'Custom Order %'];

async function screenAs(role: string) {
  const { core } = await loadApp();
  await core.openNew(false, PINS);
  await core.callCore('addSalesman', {
    name: 'Ravi Kumar',
    phone: '9876543210',
    pin: '4821',
    base_salary: 15000,
    default_commission_pct: 2,
    ...ALLOCATIONS,
  });
  const { useSessionStore } = await import('../src/access/sessionStore');
  useSessionStore.setState({ user: { id: 9, username: role, role, totp_enrolled: 0 } });
  const toasts: string[] = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  const { SalesmenScreen } = await import('../src/staff/SalesmenScreen');
  render(createElement(SalesmenScreen));
  const row = await screen.findByRole('row', { name: /Ravi Kumar/ });
  const stored = async () => (await core.callCore('getActiveSalesmen'))[0];
  return { row, toasts, stored };
}

const field = (label: string) => screen.getByLabelText<HTMLInputElement>(label);

describe('salesman form', () => {
  it.each(['CASHIER', 'SOMETHING_ELSE'])(
    'for a %s user hides the allocation tiers, and an update keeps the stored ones',
    async (role) => {
      const { row, toasts, stored } = await screenAs(role);
      fireEvent.click(within(row).getByRole('button', { name: 'Edit' }));
      const dialog = screen.getByRole('dialog', { name: 'Update Salesman' });
      expect(within(dialog).queryByText(/Admin Commission Allocation Tiers/)).toBeNull();
      for (const label of TIER_LABELS) expect(within(dialog).queryByLabelText(label)).toBeNull();

      fireEvent.change(field('Full Legal Name *'), { target: { value: 'Ravi K' } });
      fireEvent.change(field('Default Comm %'), { target: { value: '3.5' } });
      fireEvent.click(within(dialog).getByRole('button', { name: 'Update Profile' }));

      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
      expect(await stored()).toMatchObject({
        name: 'Ravi K',
        default_commission_pct: 3.5,
        base_salary: 15000,
        ...ALLOCATIONS,
      });
      await waitFor(() => expect(toasts).toEqual(['success: Salesman updated']));
    },
  );

  it.each(['ADMIN', 'SUPERADMIN'])(
    'for an %s shows the tiers filled from the row and saves their changes',
    async (role) => {
      const { row, stored } = await screenAs(role);
      fireEvent.click(within(row).getByRole('button', { name: 'Edit' }));
      expect(screen.getByText(/Admin Commission Allocation Tiers/)).toBeTruthy();
      expect(TIER_LABELS.map((l) => field(l).value)).toEqual(['1.5', '2.5', '3.5', '4.5', '6']);

      fireEvent.change(field('Weekly Target %'), { target: { value: '7' } });
      fireEvent.change(field('Custom Order %'), { target: { value: 'not a number' } });
      fireEvent.click(screen.getByRole('button', { name: 'Update Profile' }));

      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
      expect(await stored()).toMatchObject({ ...ALLOCATIONS, weekly_allocation_pct: 7, custom_order_pct: 0 });
    },
  );

  it('keeps only ten digits of the contact number, and refuses a blank name', async () => {
    const { toasts, stored } = await screenAs('ADMIN');
    fireEvent.click(screen.getByRole('button', { name: /Register Salesman/ }));
    const dialog = screen.getByRole('dialog', { name: 'Register Salesman' });
    expect(document.activeElement).toBe(field('Full Legal Name *'));
    expect(TIER_LABELS.map((l) => field(l).value)).toEqual(['0', '0', '0', '0', '0']);
    expect([field('Base Salary (₹/mo)').value, field('Default Comm %').value]).toEqual(['0', '2']);

    fireEvent.change(field('Contact Number'), { target: { value: '+91 98765-4321x0' } });
    expect(field('Contact Number').value).toBe('9198765432');
    fireEvent.change(field('Full Legal Name *'), { target: { value: '   ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Register Salesman' }));
    await waitFor(() => expect(toasts).toEqual(['error: Salesman name is required']));
    expect(screen.getByRole('dialog', { name: 'Register Salesman' })).toBeTruthy();
    expect((await stored()).name).toBe('Ravi Kumar');
  });
});
