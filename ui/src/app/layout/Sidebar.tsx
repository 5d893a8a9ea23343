import { ChevronLeft, ChevronRight } from 'lucide-react';
import { useLocation, useNavigate } from 'react-router';
import { useSessionStore } from '../../access/sessionStore';
import { useSettingsStore } from '../../data/settingsStore';
import { currentMenuItem, menuFor, shortcutBadge } from '../menu';
import { StoreLogo } from '../../shared/StoreLogo';

export function Sidebar({ collapsed, onToggle }: { collapsed: boolean; onToggle(): void }) {
  const role = useSessionStore((s) => s.user?.role);
  const storeName = useSettingsStore((s) => s.get('store_name')) || 'ZNT Storvane';
  const logoPath = useSettingsStore((s) => s.get('store_logo_path'));
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const items = menuFor(role);
  const active = currentMenuItem(pathname);

  return (
    <aside className={collapsed ? 'sidebar collapsed' : 'sidebar'}>
      <button type="button" className="sidebar-logo" onClick={onToggle} title={storeName}>
        <StoreLogo source={logoPath} fallbackText={storeName} size={32} />
        {!collapsed && <span className="sidebar-store">{storeName}</span>}
      </button>
      <nav className="sidebar-nav" aria-label="Main">
        {items.map((item) => {
          const Icon = item.icon;
          const isActive = item.id === active.id && pathname.startsWith(item.path);
          return (
            <button
              key={item.id}
              type="button"
              className={isActive ? 'nav-item active' : 'nav-item'}
              title={item.label}
              aria-label={item.label}
              aria-current={isActive ? 'page' : undefined}
              onClick={() => void navigate(item.path)}
            >
              <Icon size={20} aria-hidden="true" />
              {!collapsed && (
                <>
                  <span className="nav-label">{item.label}</span>
                  <span className="nav-badge">{shortcutBadge(item)}</span>
                </>
              )}
            </button>
          );
        })}
      </nav>
      <button
        type="button"
        className="sidebar-collapse"
        aria-label={collapsed ? 'Expand sidebar' : 'Collapse sidebar'}
        onClick={onToggle}
      >
        {collapsed ? <ChevronRight size={18} /> : <ChevronLeft size={18} />}
      </button>
    </aside>
  );
}
