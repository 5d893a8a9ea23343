import { Contrast, Gem, Monitor, Moon, Sun, Waves, type LucideIcon } from 'lucide-react';
import { useLocation } from 'react-router';
import { ChangeOwnPinButton } from '../../access/ChangeOwnPinButton';
import { useSessionStore } from '../../access/sessionStore';
import { confirmDialog } from '../../shared/confirmDialog';
import { currentMenuItem } from '../menu';
import { THEMES, type ThemeId } from '../../shared/theme/themes';
import { useThemeStore } from '../../shared/theme/themeStore';
import { Clock } from './Clock';
import { StockAlerts } from './StockAlerts';

const THEME_ICONS: Partial<Record<ThemeId, LucideIcon>> = {
  light: Sun,
  dark: Moon,
  ocean: Waves,
  emerald: Gem,
  'high-contrast': Contrast,
  system: Monitor,
};

export function TopBar() {
  const { pathname } = useLocation();
  const item = currentMenuItem(pathname);
  const Icon = item.icon;
  const theme = useThemeStore((s) => s.theme);
  const setTheme = useThemeStore((s) => s.setTheme);
  const username = useSessionStore((s) => s.user?.username) || 'Admin';
  const logout = useSessionStore((s) => s.logout);

  const askLogout = async () => {
    if (await confirmDialog('Are you sure you want to log out?', 'Log Out')) logout();
  };

  return (
    <header className="topbar">
      <div className="topbar-title">
        <Icon size={18} aria-hidden="true" />
        <span className="topbar-slash" aria-hidden="true">
          /
        </span>
        <h1>{item.label}</h1>
      </div>
      <div className="topbar-right">
        <div className="theme-buttons" role="group" aria-label="Theme">
          {THEMES.filter((t) => t.inTopBar).map((t) => {
            const ThemeIcon = THEME_ICONS[t.id] as LucideIcon;
            return (
              <button
                key={t.id}
                type="button"
                className={theme === t.id ? 'theme-button active' : 'theme-button'}
                title={t.label}
                aria-label={t.label}
                aria-pressed={theme === t.id}
                onClick={() => setTheme(t.id)}
              >
                <ThemeIcon size={16} aria-hidden="true" />
              </button>
            );
          })}
        </div>
        <StockAlerts />
        <ChangeOwnPinButton />
        <button type="button" className="user-button" onClick={() => void askLogout()} title="Log Out">
          <span className="user-name">{username}</span>
          <span className="user-badge" aria-hidden="true">
            {username.charAt(0).toUpperCase() || 'A'}
          </span>
        </button>
        <Clock />
      </div>
    </header>
  );
}
