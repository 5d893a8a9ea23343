// Runs when the interface's modules are evaluated, before React draws anything, so the first
// frame is already in the stored theme.
import { prefersDark } from './themeStore';
import { bootTheme, THEME_STORAGE_KEY } from './themes';

function storedTheme(): string | null {
  try {
    return localStorage.getItem(THEME_STORAGE_KEY);
  } catch {
    return null;
  }
}

if (typeof document !== 'undefined') {
  document.documentElement.setAttribute('data-theme', bootTheme(storedTheme(), prefersDark()));
  document.body?.removeAttribute('data-theme');
}
