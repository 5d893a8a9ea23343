// The settings screen as far as it is built: display currency and theme for managers, user
// management and two-factor set-up for the owner, and coupons.
import { useEffect, useReducer } from 'react';
import { TwoFactorCard } from '../access/TwoFactorCard';
import { UserManagementCard } from '../access/UserManagementCard';
import { useSessionStore } from '../access/sessionStore';
import { CouponManagementCard } from '../customers/CouponManagementCard';
import { AppearanceCard } from './AppearanceCard';
import { CurrencyCard } from './CurrencyCard';

export function SettingsScreen() {
  const isOwner = useSessionStore((s) => s.user?.role === 'SUPERADMIN');
  // Keeps "Updated … ago" current.
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const timer = setInterval(redraw, 30_000);
    return () => clearInterval(timer);
  }, []);
  return (
    <div className="settings-screen">
      <header className="page-head">
        <h2 className="page-title">System Settings</h2>
        <p className="page-sub">Configure store profile, users, and data management</p>
      </header>
      <div className="settings-grid">
        <div className="settings-column">
          <CurrencyCard />
          <AppearanceCard />
        </div>
        <div className="settings-column">
          {isOwner && <UserManagementCard />}
          {isOwner && <TwoFactorCard />}
          <CouponManagementCard />
        </div>
      </div>
    </div>
  );
}
