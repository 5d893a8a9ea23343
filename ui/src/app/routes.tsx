// The address table of the signed-in part, the access rule and the Ctrl shortcuts.
import { useEffect, type ReactNode } from 'react';
import { Navigate, Route, Routes, useLocation, useNavigate } from 'react-router';
import { useSessionStore } from '../access/sessionStore';
import { DashboardScreen } from '../dashboard/DashboardScreen';
import { InventoryScreen } from '../inventory/InventoryScreen';
import { LabelPrintScreen } from '../labels/LabelPrintScreen';
import { ExpensesScreen } from '../expenses/ExpensesScreen';
import { LoyaltyScreen } from '../loyalty/LoyaltyScreen';
import { DeadStockScreen } from '../reports/DeadStockScreen';
import { GstScreen } from '../reports/GstScreen';
import { ProfitLossScreen } from '../reports/ProfitLossScreen';
import { ReportsScreen } from '../reports/ReportsScreen';
import { BillingScreen } from '../sales/billing/BillingScreen';
import { CustomerListScreen } from '../customers/CustomerListScreen';
import { CustomerProfileScreen } from '../customers/CustomerProfileScreen';
import { VipConsoleScreen } from '../customers/VipConsoleScreen';
import { LabelSettingsScreen } from '../labels/LabelSettingsScreen';
import { SettingsScreen } from '../settings/SettingsScreen';
import { SalesmenScreen } from '../staff/SalesmenScreen';
import { Layout } from './layout/Layout';
import { allowedPath, shortcutTarget } from './menu';

const SCREENS: ReadonlyArray<{ path: string; element: ReactNode }> = [
  { path: '/dashboard', element: <DashboardScreen /> },
  { path: '/billing', element: <BillingScreen /> },
  { path: '/inventory', element: <InventoryScreen /> },
  { path: '/expenses', element: <ExpensesScreen /> },
  { path: '/salesmen', element: <SalesmenScreen /> },
  { path: '/reports', element: <ReportsScreen /> },
  { path: '/pnl', element: <ProfitLossScreen /> },
  { path: '/dead-stock', element: <DeadStockScreen /> },
  { path: '/labels', element: <LabelPrintScreen /> },
  { path: '/customers', element: <CustomerListScreen /> },
  { path: '/customers/vip', element: <VipConsoleScreen /> },
  { path: '/customers/:id', element: <CustomerProfileScreen /> },
  { path: '/loyalty', element: <LoyaltyScreen /> },
  { path: '/gst', element: <GstScreen /> },
  { path: '/settings', element: <SettingsScreen /> },
  { path: '/settings/labels', element: <LabelSettingsScreen /> },
];

/** A cashier is on billing whatever the address says. */
function AccessRule({ children }: { children: ReactNode }) {
  const role = useSessionStore((s) => s.user?.role);
  const { pathname } = useLocation();
  const allowed = allowedPath(pathname, role);
  if (allowed !== pathname) return <Navigate to={allowed} replace />;
  return children;
}

function Home() {
  const role = useSessionStore((s) => s.user?.role);
  return <Navigate to={role === 'ADMIN' || role === 'SUPERADMIN' ? '/dashboard' : '/billing'} replace />;
}

// Capture phase on the window, so no field or screen can keep a shortcut from working.
function useShortcuts(): void {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const target = shortcutTarget(e, pathname);
      if (target === null) {
        if (e.ctrlKey && !e.shiftKey && e.key === 's' && pathname === '/billing') e.preventDefault();
        return;
      }
      e.preventDefault();
      void navigate(target);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [navigate, pathname]);
}

export function SignedInRoutes() {
  useShortcuts();
  return (
    <Layout>
      <Routes>
        <Route path="/" element={<Home />} />
        {SCREENS.map(({ path, element }) => (
          <Route key={path} path={path} element={<AccessRule>{element}</AccessRule>} />
        ))}
        <Route path="*" element={<Navigate to="/dashboard" replace />} />
      </Routes>
    </Layout>
  );
}

/** For screens that move by name ("inventory" opens /inventory); the access rule still applies. */
export function useNavigateToScreen(): (name: string) => void {
  const navigate = useNavigate();
  return (name) => {
    void navigate(`/${name}`);
  };
}
