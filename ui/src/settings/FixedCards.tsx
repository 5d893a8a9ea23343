// Cards that act at once or only inform: the scanner mode and the label settings link, and the
// keyboard shortcuts.
import { ChevronRight, Printer } from 'lucide-react';
import { useNavigate } from 'react-router';
import { sessionStore } from '../access/sessionStore';
import { useSettingsStore } from '../data/settingsStore';
import { showToast } from '../shared/toast';

const SCANNER_MODES = ['Wedge', 'Serial', 'Manual'] as const;

export function HardwareCard() {
  const mode = useSettingsStore((s) => s.get('scanner_mode'));
  const setSetting = useSettingsStore((s) => s.setSetting);
  const navigate = useNavigate();
  const choose = (value: string) =>
    setSetting('scanner_mode', value, sessionStore.user?.id).catch((err: unknown) => {
      console.error('[settings] scanner_mode was not saved:', err);
      showToast('Scanner Mode was not saved', 'error');
    });
  return (
    <section className="panel" aria-labelledby="hardware-title">
      <h2 id="hardware-title" className="panel-title">
        Hardware &amp; Integration
      </h2>
      <div className="form-field">
        <span id="scanner-mode-label">Scanner Mode</span>
        <div className="segmented" role="radiogroup" aria-labelledby="scanner-mode-label">
          {SCANNER_MODES.map((m) => (
            <button
              key={m}
              type="button"
              role="radio"
              aria-checked={mode === m}
              className={mode === m ? 'active' : ''}
              onClick={() => void choose(m)}
            >
              {m}
            </button>
          ))}
        </div>
      </div>
      <button type="button" className="settings-link-card" onClick={() => void navigate('/settings/labels')}>
        <Printer size={20} aria-hidden="true" />
        <span>
          <span className="switch-label">Label Print Settings</span>
          <span className="panel-caption">Configure printer and templates</span>
        </span>
        <ChevronRight size={16} aria-hidden="true" />
      </button>
    </section>
  );
}

const SHORTCUTS: ReadonlyArray<[string, string]> = [
  ['Go to Billing', 'Ctrl + B'],
  ['Go to Inventory', 'Ctrl + I'],
  ['Go to Reports', 'Ctrl + R'],
  ['Go to Dashboard', 'Ctrl + D'],
  ['Save Bill', 'Ctrl + S'],
  ['Focus Search', 'Ctrl + F'],
];

export function ShortcutsCard() {
  return (
    <section className="panel" aria-labelledby="shortcuts-title">
      <h2 id="shortcuts-title" className="panel-title">
        Keyboard Shortcuts
      </h2>
      <dl className="settings-shortcuts">
        {SHORTCUTS.map(([what, keys]) => (
          <div key={what}>
            <dt>{what}</dt>
            <dd>
              <kbd>{keys}</kbd>
            </dd>
          </div>
        ))}
      </dl>
    </section>
  );
}
