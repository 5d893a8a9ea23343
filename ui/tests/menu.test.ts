import { describe, expect, it } from 'vitest';
import { allowedPath, currentMenuItem, MENU, menuFor, shortcutTarget } from '../src/app/menu';

const key = (k: string, extra: Partial<KeyboardEvent> = {}) => ({
  key: k,
  ctrlKey: true,
  shiftKey: false,
  altKey: false,
  metaKey: false,
  ...extra,
});

describe('shortcuts', () => {
  it.each([
    ['d', '/dashboard'],
    ['b', '/billing'],
    ['i', '/inventory'],
    ['c', '/customers'],
    ['l', '/loyalty'],
    ['e', '/expenses'],
    ['g', '/gst'],
    ['s', '/salesmen'],
    ['y', '/labels'],
    ['r', '/reports'],
    ['p', '/pnl'],
    ['m', '/dead-stock'],
    ['x', '/settings'],
  ])('Ctrl+%s opens %s', (k, path) => {
    expect(shortcutTarget(key(k), '/inventory')).toBe(path);
  });

  it.each([
    ['without Ctrl', key('d', { ctrlKey: false })],
    ['with Shift (upper case)', key('D', { shiftKey: true })],
    ['with Shift and a lower-case key', key('d', { shiftKey: true })],
    ['a key with no shortcut', key('z')],
  ])('nothing fires %s', (_name, e) => {
    expect(shortcutTarget(e, '/dashboard')).toBeNull();
  });

  it('Ctrl+S belongs to the billing screen while it is shown', () => {
    expect(shortcutTarget(key('s'), '/billing')).toBeNull();
    expect(shortcutTarget(key('s'), '/inventory')).toBe('/salesmen');
  });

  it('thirteen items in menu order with their badges', () => {
    expect(MENU.map((m) => m.label)).toEqual([
      'Dashboard',
      'Billing',
      'Inventory',
      'Customers',
      'Loyalty',
      'Expenses',
      'GST Reports',
      'Salesmen',
      'Label Print',
      'Reports',
      'P&L Report',
      'Dead Stock',
      'Settings',
    ]);
  });
});

describe('title and access', () => {
  it.each([
    ['/settings/labels', 'Settings'],
    ['/customers/12', 'Customers'],
    ['/customers/vip', 'Customers'],
    ['/reports/gst/monthly', 'Reports'],
    ['/dead-stock', 'Dead Stock'],
    ['/nowhere', 'Dashboard'],
    ['/', 'Dashboard'],
  ])('on %s the title is %s', (path, title) => {
    expect(currentMenuItem(path).label).toBe(title);
  });

  it.each([
    ['SUPERADMIN', 13],
    ['ADMIN', 13],
    ['CASHIER', 1],
    [undefined, 1],
  ])('%s sees %i menu items', (role, count) => {
    const items = menuFor(role);
    expect(items).toHaveLength(count);
    if (count === 1) expect(items[0].label).toBe('Billing');
  });

  it.each([
    ['/gst', 'CASHIER', '/billing'],
    ['/dashboard', 'CASHIER', '/billing'],
    ['/billing', 'CASHIER', '/billing'],
    ['/gst', 'ADMIN', '/gst'],
    ['/customers/7', 'SUPERADMIN', '/customers/7'],
  ])('%s for %s is %s', (path, role, allowed) => {
    expect(allowedPath(path, role)).toBe(allowed);
  });
});
