import { describe, expect, it, vi } from 'vitest';
import { bootTheme, countsAsDark, resolveTheme, type ThemeId } from '../src/shared/theme/themes';
import { fallbackLogo } from '../src/shared/StoreLogo';

describe('theme resolution', () => {
  it.each([
    ['system', true, 'dark', true],
    ['system', false, 'light', false],
    ['light', true, 'light', false],
    ['dark', false, 'dark', true],
    ['ocean', false, 'ocean', true],
    ['midnight-violet', false, 'midnight-violet', true],
    ['emerald', true, 'emerald', false],
    ['high-contrast', true, 'high-contrast', false],
  ] as Array<[ThemeId, boolean, string, boolean]>)(
    '%s with a dark desktop %s is %s (dark for logos: %s)',
    (theme, dark, resolved, isDark) => {
      expect(resolveTheme(theme, dark)).toBe(resolved);
      expect(countsAsDark(theme, dark)).toBe(isDark);
    },
  );

  it.each([
    [null, false, 'light'],
    ['not json', true, 'light'],
    ['{"state":{}}', true, 'light'],
    ['{"state":{"theme":"no-such-theme"},"version":0}', true, 'light'],
    ['{"state":{"theme":"dark"},"version":0}', false, 'dark'],
    ['{"state":{"theme":"system"},"version":0}', true, 'dark'],
    ['{"state":{"theme":"system"},"version":0}', false, 'light'],
  ])('the boot theme of %j (dark desktop %s) is %s', (stored, dark, expected) => {
    expect(bootTheme(stored, dark)).toBe(expected);
  });

  it.each([
    ['auto', false, '/assets/logo-light-D-Yhx1JS.jpg'],
    ['auto', true, '/assets/logo-dark-Df24Xld9.jpg'],
    ['', true, '/assets/logo-dark-Df24Xld9.jpg'],
    ['green', true, '/assets/logo-green-BJnUkapU.jpg'],
    ['teal', false, '/assets/logo-teal-CTX84Qvn.jpg'],
    ['light', true, '/assets/logo-light-D-Yhx1JS.jpg'],
    ['purple', false, '/assets/logo-light-D-Yhx1JS.jpg'],
  ])('logo variant %j with a dark theme %s falls back to %s', (variant, dark, image) => {
    expect(fallbackLogo(variant, dark)).toBe(image);
  });
});

describe('theme store', () => {
  it('keeps the theme in key-value storage as {state: {theme}, version: 0} and reads it back', async () => {
    vi.resetModules();
    const { useThemeStore } = await import('../src/shared/theme/themeStore');
    expect(useThemeStore.getState().theme).toBe('system');
    useThemeStore.getState().setTheme('ocean');
    expect(JSON.parse(localStorage.getItem('storvane-theme') as string)).toEqual({
      state: { theme: 'ocean' },
      version: 0,
    });

    vi.resetModules();
    const again = await import('../src/shared/theme/themeStore');
    expect(again.useThemeStore.getState().theme).toBe('ocean');
  });

  it('a stored value that is no theme leaves the default', async () => {
    localStorage.setItem('storvane-theme', JSON.stringify({ state: { theme: 'neon' }, version: 0 }));
    vi.resetModules();
    const { useThemeStore } = await import('../src/shared/theme/themeStore');
    expect(useThemeStore.getState().theme).toBe('system');
  });
});

describe('logo source', () => {
  it.each([
    ['', false, null],
    ['   ', true, null],
    [null, false, null],
    ['data:image/png;base64,AAAA', true, 'data:image/png;base64,AAAA'],
    ['https://example.com/logo.png', true, 'https://example.com/logo.png'],
    ['blob:http://x/1', true, 'blob:http://x/1'],
    ['/home/shop/logo.png', false, '/home/shop/logo.png'],
    ['/home/shop/logo.png', true, 'asset://localhost/%2Fhome%2Fshop%2Flogo.png'],
  ])('%j (in the host: %s) resolves to %j', async (source, inHost, expected) => {
    const { resolveLogoSource } = await import('../src/shared/StoreLogo');
    expect(resolveLogoSource(source, inHost)).toBe(expected);
  });
});
