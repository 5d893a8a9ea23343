import { useState } from 'react';
import { ShieldCheck } from 'lucide-react';
import { showToast } from '../shared/toast';
import { Keypad } from './Keypad';
import { useSessionStore } from './sessionStore';
import { isTotpEnrolled, verifyUserTotp } from './totpService';

const CODE_LENGTH = 6;

/** The code step between PIN and session, for an enrolled owner. */
export function TotpScreen() {
  const pending = useSessionStore((s) => s.pendingTotpUser);
  const completeTotpLogin = useSessionStore((s) => s.completeTotpLogin);
  const logout = useSessionStore((s) => s.logout);
  const [code, setCode] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  if (!pending) return null;

  const addDigit = (digit: string) => {
    setError('');
    setCode((c) => (c.length < CODE_LENGTH ? c + digit : c));
  };

  // The secret stays in the core: it checks the code against the stored one.
  const verify = async () => {
    if (code.length < CODE_LENGTH) {
      setError('Enter a 6-digit code');
      return;
    }
    setBusy(true);
    try {
      if (!(await isTotpEnrolled(pending.id))) {
        completeTotpLogin();
        return;
      }
      const accepted = await verifyUserTotp(pending.id, code);
      if (accepted === null) {
        setError('2FA not configured. Contact administrator.');
      } else if (accepted) {
        completeTotpLogin();
        showToast('2FA verification successful', 'success');
      } else {
        setError('Invalid code. Try again.');
        setCode('');
      }
    } catch (err) {
      setError(`Verification failed: ${err instanceof Error ? err.message : String(err)}`);
    } finally {
      setBusy(false);
    }
  };

  return (
    <main className="auth-screen">
      <div className="auth-brand">
        <div className="auth-icon" aria-hidden="true">
          <ShieldCheck size={28} />
        </div>
        <h1>Two-Factor Authentication</h1>
        <p>Enter the 6-digit code from your authenticator app</p>
        <p className="auth-user">User: {pending.username}</p>
      </div>
      <div className="auth-card" style={{ width: 340 }}>
        <div className="code-boxes" aria-label="Code entered">
          {Array.from({ length: CODE_LENGTH }, (_, i) => (
            <span key={i} className={i < code.length ? 'code-box filled' : 'code-box'}>
              {code[i] ?? '_'}
            </span>
          ))}
        </div>
        {error && (
          <p className="auth-error" role="alert">
            {error}
          </p>
        )}
        <Keypad
          onDigit={addDigit}
          onLeft={() => setCode((c) => c.slice(0, -1))}
          onRight={() => void verify()}
          leftLabel="CLEAR"
          rightLabel="VERIFY"
          disabled={busy}
        />
        <button type="button" className="link-button" onClick={logout} disabled={busy}>
          Cancel &amp; Logout
        </button>
      </div>
    </main>
  );
}
