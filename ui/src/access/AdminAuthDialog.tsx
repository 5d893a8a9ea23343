import { useEffect, useState } from 'react';
import { Lock, X } from 'lucide-react';
import { Modal } from '../shared/Modal';
import { errorText } from '../shared/toast';
import { Keypad, PinDots } from './Keypad';
import { ADMIN_AUTH_EVENT, answerAdminRequest, useSessionStore } from './sessionStore';
import { findUserByPin, isManager } from './userService';

/** Supervisor approval at the cashier's screen; mounted by the signed-in layout. */
export function AdminAuthDialog() {
  const [open, setOpen] = useState(false);
  const [pin, setPin] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    const onRequest = () => {
      // A manager approves by being signed in.
      if (isManager(useSessionStore.getState().user?.role)) {
        answerAdminRequest(true);
        return;
      }
      setPin('');
      setError('');
      setOpen(true);
    };
    window.addEventListener(ADMIN_AUTH_EVENT, onRequest);
    return () => window.removeEventListener(ADMIN_AUTH_EVENT, onRequest);
  }, []);

  // Leaving the layout with the dialog open counts as a refusal.
  useEffect(() => () => answerAdminRequest(false), []);

  if (!open) return null;

  const close = () => {
    setOpen(false);
    answerAdminRequest(false);
  };

  const verify = async () => {
    if (pin.length === 0) return;
    setBusy(true);
    try {
      const found = await findUserByPin(pin);
      if (found && isManager(found.role)) {
        setOpen(false);
        answerAdminRequest(true);
      } else {
        setError('Invalid Admin PIN');
        setPin('');
      }
    } catch (err) {
      // A lookup that failed says nothing about the PIN, so it must not read as a wrong one.
      console.error('[auth] Supervisor PIN check failed:', err);
      setError(`PIN check failed: ${errorText(err)}`);
      setPin('');
    } finally {
      setBusy(false);
    }
  };

  return (
    // No keyboard input here: Escape does not refuse, only the close button and the backdrop do.
    <Modal
      onClose={close}
      labelledBy="admin-auth-title"
      escape={false}
      className="modal admin-auth"
      style={{ width: 320 }}
    >
      <div className="admin-auth-head">
        <div className="admin-auth-lock" aria-hidden="true">
          <Lock size={18} />
        </div>
        <div>
          <h2 id="admin-auth-title">Authorization Required</h2>
          <p className="admin-auth-sub">Supervisor PIN Required</p>
        </div>
        <button type="button" className="icon-button" aria-label="Close" onClick={close}>
          <X size={18} />
        </button>
      </div>
      <PinDots count={pin.length} />
      {error && (
        <p className="auth-error" role="alert">
          {error}
        </p>
      )}
      <Keypad
        onDigit={(d) => {
          if (pin.length < 4) {
            setPin(pin + d);
            setError('');
          }
        }}
        onLeft={() => setPin(pin.slice(0, -1))}
        onRight={() => void verify()}
        leftLabel="DEL"
        rightLabel="VERIFY"
        disabled={busy}
      />
    </Modal>
  );
}
