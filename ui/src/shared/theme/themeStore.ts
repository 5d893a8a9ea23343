// The chosen theme, kept in key-value storage as {state: {theme}, version: 0}.
import { useSyncExternalStore } from 'react';
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { countsAsDark, isThemeId, resolveTheme, THEME_STORAGE_KEY, type ResolvedTheme, type ThemeId } from './themes';

export interface ThemeState {
  theme: ThemeId;
  setTheme(theme: ThemeId): void;
}

export const useThemeStore = create<ThemeState>()(
  persist(
    (set) => ({
      theme: 'system',
      setTheme: (theme) => set({ theme }),
    }),
    {
      name: THEME_STORAGE_KEY,
      version: 0,
      storage: createJSONStorage(() => localStorage),
      partialize: (state) => ({ theme: state.theme }),
      // A stored value that is no theme leaves the default in force.
      merge: (persisted, current) => {
        const theme = (persisted as { theme?: unknown } | undefined)?.theme;
        return isThemeId(theme) ? { ...current, theme } : current;
      },
    },
  ),
);

export const themeStore = {
  get theme() {
    return useThemeStore.getState().theme;
  },
  setTheme: (theme: ThemeId) => useThemeStore.getState().setTheme(theme),
};

const DARK_QUERY = '(prefers-color-scheme: dark)';

function darkQuery(): MediaQueryList | null {
  return typeof matchMedia === 'function' ? matchMedia(DARK_QUERY) : null;
}

export function prefersDark(): boolean {
  return darkQuery()?.matches ?? false;
}

function subscribeToDesktop(onChange: () => void): () => void {
  const query = darkQuery();
  query?.addEventListener('change', onChange);
  return () => query?.removeEventListener('change', onChange);
}

/** Whether the desktop prefers dark, following changes live. */
export function usePrefersDark(): boolean {
  return useSyncExternalStore(subscribeToDesktop, prefersDark, () => false);
}

export function useResolvedTheme(): ResolvedTheme {
  const theme = useThemeStore((s) => s.theme);
  return resolveTheme(theme, usePrefersDark());
}

export function useThemeCountsAsDark(): boolean {
  const theme = useThemeStore((s) => s.theme);
  return countsAsDark(theme, usePrefersDark());
}

/** Puts the resolved theme on the page body (and the root, so the canvas behind it matches). */
export function applyTheme(resolved: ResolvedTheme, doc: Document = document): void {
  doc.body.setAttribute('data-theme', resolved);
  doc.documentElement.setAttribute('data-theme', resolved);
}
