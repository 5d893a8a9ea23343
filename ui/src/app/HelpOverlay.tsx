import { useState } from 'react';
import { Modal } from '../shared/Modal';
import { useGlobalKey } from './globalKey';
import { MENU } from './menu';

const BILLING_ROWS: ReadonlyArray<[string, string[]]> = [
  ['Focus Search', ['Ctrl', 'F']],
  ['Save Bill', ['Ctrl', 'S']],
  ['Show Shortcuts Help', ['?']],
  ['Close Modal', ['Esc']],
];

function Row({ label, keys }: { label: string; keys: string[] }) {
  return (
    <li className="help-row">
      <span>{label}</span>
      <span className="help-keys">
        {keys.map((k) => (
          <kbd key={k}>{k}</kbd>
        ))}
      </span>
    </li>
  );
}

export function HelpOverlay() {
  const [open, setOpen] = useState(false);
  useGlobalKey((e) => {
    if (e.key === '?') {
      e.preventDefault();
      setOpen((o) => !o);
    }
  });
  if (!open) return null;
  return (
    <Modal onClose={() => setOpen(false)} labelledBy="help-title" className="modal help-card">
      <div className="help-head">
        <h2 id="help-title">⌨️ Keyboard Shortcuts</h2>
        <button type="button" className="icon-button" aria-label="Close" onClick={() => setOpen(false)}>
          ✕
        </button>
      </div>
      <h3 className="help-section">Navigation</h3>
      <ul className="help-list">
        {MENU.map((item) => (
          <Row key={item.id} label={item.label} keys={['Ctrl', item.key.toUpperCase()]} />
        ))}
      </ul>
      <h3 className="help-section">Billing Screen</h3>
      <ul className="help-list">
        {BILLING_ROWS.map(([label, keys]) => (
          <Row key={label} label={label} keys={keys} />
        ))}
      </ul>
    </Modal>
  );
}
