import { useEffect, useState, type CSSProperties } from 'react';
import { useSettingsStore } from '../data/settingsStore';
import { isHostPresent } from '../platform/host';
import { useThemeCountsAsDark } from './theme/themeStore';

export type LogoVariant = 'auto' | 'light' | 'dark' | 'green' | 'teal';

// Built-in logos, served under these fixed names (the host embeds them the same way).
export const LOGO_VARIANTS: ReadonlyArray<{ id: LogoVariant; label: string; image: string | null }> = [
  { id: 'auto', label: 'Auto (theme-matched)', image: null },
  { id: 'light', label: 'Light', image: '/assets/logo-light-D-Yhx1JS.jpg' },
  { id: 'dark', label: 'Dark', image: '/assets/logo-dark-Df24Xld9.jpg' },
  { id: 'green', label: 'Green', image: '/assets/logo-green-BJnUkapU.jpg' },
  { id: 'teal', label: 'Teal', image: '/assets/logo-teal-CTX84Qvn.jpg' },
];

const IMAGES = new Map(LOGO_VARIANTS.map((v) => [v.id as string, v.image]));

/** The built-in image for the stored variant; "auto" (or anything else) follows the theme. */
export function fallbackLogo(variant: string | undefined, themeIsDark: boolean): string {
  const fixed = variant && variant !== 'auto' ? IMAGES.get(variant) : null;
  if (fixed) return fixed;
  return (themeIsDark ? IMAGES.get('dark') : IMAGES.get('light')) as string;
}

// Inside the host a file path becomes a URL on its asset scheme, which serves nothing, so the
// image fails and the built-in logo shows.
function hostAssetUrl(path: string): string {
  try {
    return `asset://localhost/${encodeURIComponent(path)}`;
  } catch {
    return path;
  }
}

export function resolveLogoSource(source: string | null | undefined, inHost: boolean): string | null {
  if (!source || source.trim() === '') return null;
  if (/^(data:|https?:\/\/|blob:)/.test(source)) return source;
  return inHost ? hostAssetUrl(source) : source;
}

export interface StoreLogoProps {
  source?: string | null;
  fallbackText?: string;
  size?: number;
  style?: CSSProperties;
}

export function StoreLogo({ source, fallbackText = 'ZNT Storvane', size = 32, style }: StoreLogoProps) {
  const variant = useSettingsStore((s) => s.get('store_logo_variant'));
  const dark = useThemeCountsAsDark();
  const resolved = resolveLogoSource(source, isHostPresent());
  const [failed, setFailed] = useState<string | null>(null);
  useEffect(() => setFailed(null), [resolved]);
  const src = resolved && failed !== resolved ? resolved : fallbackLogo(variant, dark);
  return (
    <img
      className="store-logo"
      src={src}
      alt={fallbackText}
      width={size}
      height={size}
      style={{ width: size, height: size, objectFit: 'cover', borderRadius: size * 0.25, flexShrink: 0, ...style }}
      onError={() => {
        if (resolved && src === resolved) setFailed(resolved);
      }}
    />
  );
}
