import { useEffect, useState, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { AdminAuthDialog } from '../../access/AdminAuthDialog';
import { useSessionCheck } from '../../access/useSessionCheck';
import { HelpOverlay } from '../HelpOverlay';
import { useStockAlertStore } from '../stockAlertStore';
import { Sidebar } from './Sidebar';
import { TopBar } from './TopBar';

export function Layout({ children }: { children: ReactNode }) {
  // Expanded each time the layout is shown; not kept.
  const [collapsed, setCollapsed] = useState(false);
  useSessionCheck(useLocation().pathname);
  useEffect(() => {
    useStockAlertStore.getState().startPolling();
    return () => useStockAlertStore.getState().stopPolling();
  }, []);
  return (
    <div className="layout">
      <Sidebar collapsed={collapsed} onToggle={() => setCollapsed(!collapsed)} />
      <div className="main">
        <TopBar />
        <main className="content">{children}</main>
      </div>
      <HelpOverlay />
      <AdminAuthDialog />
    </div>
  );
}
