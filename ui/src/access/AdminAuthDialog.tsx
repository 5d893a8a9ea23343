import { useEffect, useState } from 'react';
import { Lock, X } from 'lucide-react';
import { Modal } from '../shared/Modal';
import { errorText, showToast } from '../shared/toast';
import { Keypad, PinDots } from './Keypad';
import './access.css';
import { ADMIN_AUTH_EVENT, answerAdminRequest, pendingAdminRequestWhat, useSessionStore } from './sessionStore';
import {
  approveAsSignedIn,
  approveBySupervisorPin,
  isManager,
  supervisorLockSeconds,
  supervisorLockText,
} from './userService';

/** Supervisor approval at the cashier's screen; mounted by the signed-in layout. */
export function AdminAuthDialog() {
  const [open, setOpen] = useState(false);
  const [pin, setPin] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [what, setWhat] = useState('');

  useEffect(() => {
    const onRequest = async () => {
      const asked = pendingAdminRequestWhat();
      try {
        // Rights as the users table holds them now, not as the session remembers them.
        const user = await useSessionStore.getState().revalidateSession();
        if (!user) {
          answerAdminRequest(false);
          return;
        }
        // A manager approves by being signed in; the approval is still recorded.
        if (isManager(user.role)) {
          answerAdminRequest(await approveAsSignedIn(user.id, asked));
          return;
        }
        const locked = await supervisorLockSeconds();
        if (locked > 0) {
          showToast(supervisorLockText(locked), 'error');
          answerAdminRequest(false);
          return;
        }
      } catch (err) {
        console.error('[auth] Supervisor approval could not be checked:', err);
        showToast(`PIN check failed: ${errorText(err)}`, 'error');
        answerAdminRequest(false);
        return;
      }
      setWhat(asked);
      setPin('');
      setError('');
      setOpen(true);
    };
    const listener = () => void onRequest();
    window.addEventListener(ADMIN_AUTH_EVENT, listener);
    return () => window.removeEventListener(ADMIN_AUTH_EVENT, listener);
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
      const requester = useSessionStore.getState().user?.id ?? null;
      const answer = await approveBySupervisorPin(pin, requester, what);
      if (answer.approver) {
        setOpen(false);
        answerAdminRequest(true);
      } else if (answer.locked_seconds > 0) {
        // Too many wrong PINs: the dialog closes and refuses until the lock ends.
        setOpen(false);
        showToast(supervisorLockText(answer.locked_seconds), 'error');
        answerAdminRequest(false);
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
          {what && <p className="admin-auth-what">{what}</p>}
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
