// The menu, the screens' addresses and their shortcuts, in menu order.
import {
  Award,
  ChartColumn,
  Contact,
  FileText,
  LayoutDashboard,
  Package,
  PackageX,
  Printer,
  Receipt,
  Settings,
  TrendingUp,
  Users,
  Wallet,
  type LucideIcon,
} from 'lucide-react';

export interface MenuItem {
  id: string;
  label: string;
  path: string;
  /** The lower-case letter pressed with Ctrl. */
  key: string;
  icon: LucideIcon;
}

export const MENU: ReadonlyArray<MenuItem> = [
  { id: 'dashboard', label: 'Dashboard', path: '/dashboard', key: 'd', icon: LayoutDashboard },
  { id: 'billing', label: 'Billing', path: '/billing', key: 'b', icon: Receipt },
  { id: 'inventory', label: 'Inventory', path: '/inventory', key: 'i', icon: Package },
  { id: 'customers', label: 'Customers', path: '/customers', key: 'c', icon: Contact },
  { id: 'loyalty', label: 'Loyalty', path: '/loyalty', key: 'l', icon: Award },
  { id: 'expenses', label: 'Expenses', path: '/expenses', key: 'e', icon: Wallet },
  { id: 'gst', label: 'GST Reports', path: '/gst', key: 'g', icon: FileText },
  { id: 'salesmen', label: 'Salesmen', path: '/salesmen', key: 's', icon: Users },
  { id: 'labels', label: 'Label Print', path: '/labels', key: 'y', icon: Printer },
  { id: 'reports', label: 'Reports', path: '/reports', key: 'r', icon: ChartColumn },
  { id: 'pnl', label: 'P&L Report', path: '/pnl', key: 'p', icon: TrendingUp },
  { id: 'dead-stock', label: 'Dead Stock', path: '/dead-stock', key: 'm', icon: PackageX },
  { id: 'settings', label: 'Settings', path: '/settings', key: 'x', icon: Settings },
];

export const shortcutBadge = (item: MenuItem) => `Ctrl+${item.key.toUpperCase()}`;

/** The first item whose address starts the current one; the dashboard when none does. */
export function currentMenuItem(pathname: string): MenuItem {
  return MENU.find((item) => pathname.startsWith(item.path)) ?? MENU[0];
}

export function menuFor(role: string | undefined | null): ReadonlyArray<MenuItem> {
  return role === 'ADMIN' || role === 'SUPERADMIN' ? MENU : MENU.filter((item) => item.id === 'billing');
}

const BY_KEY = new Map(MENU.map((item) => [item.key, item]));

/** The address a Ctrl shortcut leads to; null when the key is none, or Shift (an upper-case letter) is held. */
export function shortcutTarget(
  e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'>,
  pathname: string,
): string | null {
  if (!e.ctrlKey || e.shiftKey || e.altKey || e.metaKey) return null;
  const item = BY_KEY.get(e.key);
  if (!item) return null;
  // On the billing screen Ctrl+S saves the bill.
  if (item.key === 's' && pathname === '/billing') return null;
  return item.path;
}

/** Where a user may be: a cashier only on billing. */
export function allowedPath(pathname: string, role: string | undefined | null): string {
  if (role === 'ADMIN' || role === 'SUPERADMIN') return pathname;
  return '/billing';
}
