import { useEffect, useState, type FormEvent } from 'react';
import { ShieldCheck } from 'lucide-react';
import { showToast } from '../shared/toast';
import { Keypad } from './Keypad';
import { useSessionStore } from './sessionStore';
import { isTotpEnrolled } from './totpService';
import { useLockCountdown } from './useLockCountdown';
import { signInCode, signInLockSeconds, signInLockText, signInRecoveryCode, type CodeAnswer } from './userService';

const CODE_LENGTH = 6;

/** The code step between PIN and session, for an enrolled owner. */
export function TotpScreen() {
  const pending = useSessionStore((s) => s.pendingTotpUser);
  const completeTotpLogin = useSessionStore((s) => s.completeTotpLogin);
  const logout = useSessionStore((s) => s.logout);
  const [code, setCode] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [recovery, setRecovery] = useState(false);
  const [recoveryCode, setRecoveryCode] = useState('');
  const [lockLeft, lock] = useLockCountdown();

  useEffect(() => {
    signInLockSeconds().then(lock, (err: unknown) => console.error('[2FA] Lock state unreadable:', err));
  }, [lock]);

  if (!pending) return null;

  const addDigit = (digit: string) => {
    setError('');
    setCode((c) => (c.length < CODE_LENGTH ? c + digit : c));
  };

  // Wrong codes count as wrong sign-in tries in the core.
  const settle = (answer: CodeAnswer, success: string, clear: () => void) => {
    if (answer.locked_seconds > 0) {
      lock(answer.locked_seconds);
      setError('');
      clear();
    } else if (answer.accepted === null) {
      setError('2FA not configured. Contact administrator.');
    } else if (answer.accepted) {
      completeTotpLogin();
      showToast(success, 'success');
    } else {
      setError('Invalid code. Try again.');
      clear();
    }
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
      settle(await signInCode(pending.id, code), '2FA verification successful', () => setCode(''));
    } catch (err) {
      setError(`Verification failed: ${err instanceof Error ? err.message : String(err)}`);
    } finally {
      setBusy(false);
    }
  };

  const submitRecovery = async (e: FormEvent) => {
    e.preventDefault();
    if (!recoveryCode.trim()) return;
    setBusy(true);
    try {
      settle(await signInRecoveryCode(pending.id, recoveryCode), 'Recovery code accepted', () => setRecoveryCode(''));
    } catch (err) {
      setError(`Verification failed: ${err instanceof Error ? err.message : String(err)}`);
    } finally {
      setBusy(false);
    }
  };

  const locked = lockLeft > 0;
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
        {recovery ? (
          <form onSubmit={(e) => void submitRecovery(e)} className="recovery-form">
            <label className="form-field">
              <span>Recovery code</span>
              <input
                value={recoveryCode}
                placeholder="XXXXX-XXXXX"
                autoComplete="off"
                spellCheck={false}
                maxLength={16}
                disabled={busy || locked}
                onChange={(e) => {
                  setError('');
                  setRecoveryCode(e.target.value);
                }}
              />
            </label>
            <button type="submit" className="btn btn-primary" disabled={busy || locked || !recoveryCode.trim()}>
              Use recovery code
            </button>
          </form>
        ) : (
          <div className="code-boxes" aria-label="Code entered">
            {Array.from({ length: CODE_LENGTH }, (_, i) => (
              <span key={i} className={i < code.length ? 'code-box filled' : 'code-box'}>
                {code[i] ?? '_'}
              </span>
            ))}
          </div>
        )}
        {locked ? (
          <p className="auth-error" role="alert">
            {signInLockText(lockLeft)}
          </p>
        ) : (
          error && (
            <p className="auth-error" role="alert">
              {error}
            </p>
          )
        )}
        {!recovery && (
          <Keypad
            onDigit={addDigit}
            onLeft={() => setCode((c) => c.slice(0, -1))}
            onRight={() => void verify()}
            leftLabel="CLEAR"
            rightLabel="VERIFY"
            disabled={busy || locked}
          />
        )}
        <button
          type="button"
          className="link-button"
          disabled={busy}
          onClick={() => {
            setError('');
            setRecovery(!recovery);
          }}
        >
          {recovery ? 'Use the authenticator code' : 'Use a recovery code'}
        </button>
        <button type="button" className="link-button" onClick={logout} disabled={busy}>
          Cancel &amp; Logout
        </button>
      </div>
    </main>
  );
}
