import { useState, type FormEvent } from 'react';
import { Modal } from '../shared/Modal';
import './access.css';

const FOUR_DIGITS = /^\d{4}$/;

export interface PinDialogProps {
  title: string;
  /** Ask for the current PIN first (a change of one's own PIN). */
  askCurrent?: boolean;
  /** Does the change; answers an error text to show, or null when done. */
  onSave(newPin: string, currentPin: string): Promise<string | null>;
  onClose(): void;
}

/** A new PIN twice, and the current one when asked, in masked fields; nothing is shown in clear. */
export function PinDialog({ title, askCurrent = false, onSave, onClose }: PinDialogProps) {
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [again, setAgain] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy) return;
    if ((askCurrent && !current) || !next || !again) {
      setError('Please fill all fields');
      return;
    }
    if (!FOUR_DIGITS.test(next)) {
      setError('PIN must be exactly 4 digits');
      return;
    }
    if (next !== again) {
      setError('The two new PINs differ');
      return;
    }
    setBusy(true);
    const failure = await onSave(next, current);
    setBusy(false);
    if (failure) {
      setError(failure);
      setCurrent('');
      setNext('');
      setAgain('');
    }
  };

  const field = (label: string, value: string, set: (v: string) => void, autoFocus = false) => (
    <label className="form-field">
      <span>{label}</span>
      <input
        type="password"
        value={value}
        maxLength={4}
        placeholder="****"
        autoComplete="off"
        inputMode="numeric"
        autoFocus={autoFocus}
        onChange={(e) => {
          setError('');
          set(e.target.value);
        }}
      />
    </label>
  );

  return (
    <Modal
      onClose={onClose}
      labelledBy="pin-dialog-title"
      className="modal pin-dialog"
      onSubmit={(e) => void submit(e)}
    >
      <h2 id="pin-dialog-title">{title}</h2>
      {askCurrent && field('Current PIN', current, setCurrent, true)}
      {field('New PIN', next, setNext, !askCurrent)}
      {field('New PIN again', again, setAgain)}
      {error && (
        <p className="error" role="alert">
          {error}
        </p>
      )}
      <div className="pin-dialog-actions">
        <button type="button" className="btn" onClick={onClose}>
          Cancel
        </button>
        <button type="submit" className="btn btn-primary" disabled={busy}>
          Save PIN
        </button>
      </div>
    </Modal>
  );
}
