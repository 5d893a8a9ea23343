// One group of loyalty settings, checked before it is stored: the engine cannot use an empty,
// negative or unordered value.
import { useState, type FormEvent } from 'react';
import { X } from 'lucide-react';
import { updateLoyaltyConfig, type LoyaltyConfig } from '../customers/loyaltyService';
import { Modal } from '../shared/Modal';
import { showToast } from '../shared/toast';
import {
  checkConfig,
  DIALOG_FIELDS,
  DIALOG_TITLES,
  initialValues,
  type ConfigDialog,
  type ConfigValues,
} from './loyaltyConfigForm';

interface Props {
  dialog: ConfigDialog;
  config: LoyaltyConfig | null;
  onSaved(): void;
  onClose(): void;
}

export function LoyaltyConfigDialog({ dialog, config, onSaved, onClose }: Props) {
  const [values, setValues] = useState<ConfigValues>(() => initialValues(dialog, config));
  const [refusal, setRefusal] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const apply = async (e: FormEvent) => {
    e.preventDefault();
    if (saving) return;
    const checked = checkConfig(dialog, values);
    if (!checked.ok) {
      setRefusal(checked.message);
      return;
    }
    setSaving(true);
    try {
      await updateLoyaltyConfig(checked.record);
      showToast('Loyalty settings saved', 'success');
      onSaved();
    } catch (err) {
      console.error('[loyalty] Saving the loyalty settings failed:', err);
      setRefusal('The settings could not be saved');
      setSaving(false);
    }
  };

  return (
    <Modal
      onClose={onClose}
      labelledBy="loyalty-config-title"
      className="modal loyalty-dialog"
      onSubmit={(e) => void apply(e)}
    >
      <div className="loyalty-dialog-head">
        <h2 id="loyalty-config-title">Configure {DIALOG_TITLES[dialog]}</h2>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={18} />
        </button>
      </div>
      {DIALOG_FIELDS[dialog].map((f, i) => (
        <div key={f.key} className="form-field">
          <label htmlFor={`loyalty-${f.key}`}>{f.label}</label>
          <input
            id={`loyalty-${f.key}`}
            // Text, not a number field: a number field hides what was typed when it is not a
            // number, and the refusal would then name the wrong fault.
            inputMode="decimal"
            value={values[f.key] ?? ''}
            autoFocus={i === 0}
            aria-describedby={`loyalty-${f.key}-hint`}
            onChange={(e) => {
              setRefusal(null);
              setValues((v) => ({ ...v, [f.key]: e.target.value }));
            }}
          />
          <small id={`loyalty-${f.key}-hint`} className="loyalty-hint">
            {f.hint}
          </small>
        </div>
      ))}
      {refusal && (
        <p className="loyalty-refusal" role="alert">
          {refusal}
        </p>
      )}
      <div className="loyalty-dialog-actions">
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          Cancel Action
        </button>
        <button type="submit" className="btn btn-primary" disabled={saving}>
          Apply Changes
        </button>
      </div>
    </Modal>
  );
}
