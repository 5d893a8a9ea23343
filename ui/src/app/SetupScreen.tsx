import { useState, type FormEvent } from 'react';
import { painted } from '../shared/painted';
import { submitInitialPins } from './startup';

const FIELDS = [
  { name: 'owner', label: 'Owner PIN' },
  { name: 'admin', label: 'Admin PIN' },
  { name: 'cashier', label: 'Cashier PIN' },
] as const;

type FieldName = (typeof FIELDS)[number]['name'];

export function SetupScreen() {
  const [pins, setPins] = useState<Record<FieldName, string>>({ owner: '', admin: '', cashier: '' });
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setError(null);
    // Turning PINs into verifiers takes a moment on this thread; let "Saving…" show first.
    await painted();
    const refused = await submitInitialPins(pins.owner, pins.admin, pins.cashier);
    if (refused !== null) {
      setError(refused);
      setBusy(false);
    }
  }

  return (
    <main className="centre">
      <form className="card setup" onSubmit={(e) => void submit(e)} noValidate aria-labelledby="setup-title">
        <h1 id="setup-title">Set up Storvane</h1>
        <p className="muted">
          Choose a four-digit PIN for each role. Staff sign in with them; keep them somewhere safe.
        </p>
        {FIELDS.map((field, index) => (
          <label key={field.name} className="field">
            <span>{field.label}</span>
            <input
              type="password"
              inputMode="numeric"
              maxLength={4}
              autoComplete="off"
              autoFocus={index === 0}
              value={pins[field.name]}
              onChange={(e) => setPins({ ...pins, [field.name]: e.target.value })}
              aria-invalid={error !== null}
            />
          </label>
        ))}
        {error !== null && (
          <p className="error" role="alert">
            {error}
          </p>
        )}
        <button type="submit" className="primary" disabled={busy}>
          {busy ? 'Saving…' : 'Save PINs'}
        </button>
      </form>
    </main>
  );
}
