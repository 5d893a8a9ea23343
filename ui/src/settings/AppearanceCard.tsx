import { THEMES, type ThemeId } from '../shared/theme/themes';
import { useThemeStore } from '../shared/theme/themeStore';

export function AppearanceCard() {
  const theme = useThemeStore((s) => s.theme);
  const setTheme = useThemeStore((s) => s.setTheme);
  return (
    <section className="panel" aria-labelledby="appearance-title">
      <h2 id="appearance-title" className="panel-title">
        Appearance
      </h2>
      <label className="form-field">
        <span>Theme</span>
        <select value={theme} onChange={(e) => setTheme(e.target.value as ThemeId)}>
          {THEMES.map((t) => (
            <option key={t.id} value={t.id}>
              {t.label}
            </option>
          ))}
        </select>
      </label>
    </section>
  );
}
