// The themes, which of them the top bar offers, and how "system" resolves.
export type ThemeId = 'light' | 'dark' | 'ocean' | 'midnight-violet' | 'emerald' | 'high-contrast' | 'system';
export type ResolvedTheme = Exclude<ThemeId, 'system'>;

export interface ThemeInfo {
  id: ThemeId;
  label: string;
  inTopBar: boolean;
}

export const THEMES: ReadonlyArray<ThemeInfo> = [
  { id: 'light', label: 'Light', inTopBar: true },
  { id: 'dark', label: 'Dark', inTopBar: true },
  { id: 'ocean', label: 'Ocean Blue', inTopBar: true },
  { id: 'midnight-violet', label: 'Midnight Violet', inTopBar: false },
  { id: 'emerald', label: 'Emerald', inTopBar: true },
  { id: 'high-contrast', label: 'High Contrast', inTopBar: true },
  { id: 'system', label: 'System', inTopBar: true },
];

const IDS = new Set<string>(THEMES.map((t) => t.id));

export function isThemeId(value: unknown): value is ThemeId {
  return typeof value === 'string' && IDS.has(value);
}

/** "system" follows the desktop's colour-scheme preference. */
export function resolveTheme(theme: ThemeId, prefersDark: boolean): ResolvedTheme {
  if (theme === 'system') return prefersDark ? 'dark' : 'light';
  return theme;
}

const DARK_FOR_LOGOS = new Set<ResolvedTheme>(['dark', 'ocean', 'midnight-violet']);

export function countsAsDark(theme: ThemeId, prefersDark: boolean): boolean {
  return DARK_FOR_LOGOS.has(resolveTheme(theme, prefersDark));
}

export const THEME_STORAGE_KEY = 'storvane-theme';

/**
 * The theme drawn before anything else: the stored theme when the entry holds one, resolved;
 * "light" when the entry is missing or unreadable.
 */
export function bootTheme(stored: string | null, prefersDark: boolean): ResolvedTheme {
  if (stored === null) return 'light';
  try {
    const theme = (JSON.parse(stored) as { state?: { theme?: unknown } } | null)?.state?.theme;
    return isThemeId(theme) ? resolveTheme(theme, prefersDark) : 'light';
  } catch {
    return 'light';
  }
}
