import { useCallback, useEffect, useRef, useState } from 'react';
import { Lock } from 'lucide-react';
import { showToast } from '../shared/toast';
import { Keypad, PinDots } from './Keypad';
import { useSessionStore } from './sessionStore';
import { useLockCountdown } from './useLockCountdown';
import { signInLockSeconds, signInLockText } from './userService';

const PIN_LENGTH = 4;

export function LoginScreen() {
  const login = useSessionStore((s) => s.login);
  const [pin, setPin] = useState('');
  const [busy, setBusy] = useState(false);
  const [lockLeft, lock] = useLockCountdown();
  // Keys read the latest entry without re-registering the listener on every digit.
  const latest = useRef({ pin, busy: busy || lockLeft > 0 });
  latest.current = { pin, busy: busy || lockLeft > 0 };

  // A lock outlives a reload and a restart: the core keeps it.
  useEffect(() => {
    signInLockSeconds().then(lock, (err: unknown) => console.error('[Login] Lock state unreadable:', err));
  }, [lock]);

  const addDigit = useCallback((digit: string) => {
    setPin((p) => (p.length < PIN_LENGTH ? p + digit : p));
  }, []);
  const removeLast = useCallback(() => setPin((p) => p.slice(0, -1)), []);

  const submit = useCallback(async () => {
    const { pin: entered, busy: running } = latest.current;
    if (running || entered.length === 0) return;
    setBusy(true);
    latest.current.busy = true;
    console.info('[Login] Attempting login');
    try {
      const result = await login(entered);
      console.info('[Login] Result:', result);
      if (typeof result === 'object') {
        setPin('');
        lock(result.locked);
      } else if (result === 'TOTP_REQUIRED') {
        showToast('PIN accepted. Enter your 2FA code.', 'info');
      } else if (result === false) {
        showToast('Invalid PIN', 'error');
        setPin('');
      }
    } catch (err) {
      console.error('[Login] Error during login:', err);
      showToast('Login failed. Check console for details.', 'error');
    } finally {
      setBusy(false);
    }
  }, [login, lock]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (latest.current.busy || e.ctrlKey || e.altKey || e.metaKey) return;
      if (/^[0-9]$/.test(e.key)) addDigit(e.key);
      else if (e.key === 'Backspace') removeLast();
      else if (e.key === 'Escape') setPin('');
      else if (e.key === 'Enter') void submit();
      else return;
      e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [addDigit, removeLast, submit]);

  return (
    <main className="auth-screen">
      <div className="auth-brand">
        <div className="auth-icon" aria-hidden="true">
          <Lock size={28} />
        </div>
        <h1>Storvane Enterprise</h1>
        <p>Secure Authentication Portal</p>
      </div>
      <div className="auth-card" style={{ width: 340 }}>
        <PinDots count={pin.length} />
        <Keypad
          onDigit={addDigit}
          onLeft={removeLast}
          onRight={() => void submit()}
          leftLabel="CLEAR"
          rightLabel="SIGN IN"
          disabled={busy || lockLeft > 0}
        />
      </div>
      <div className="auth-strip">
        {lockLeft > 0 && (
          <p className="auth-error" role="alert">
            {signInLockText(lockLeft)}
          </p>
        )}
      </div>
    </main>
  );
}
