import { useState } from 'react';
import { KeyRound } from 'lucide-react';
import { errorText, showToast } from '../shared/toast';
import { PinDialog } from './PinDialog';
import { useSessionStore } from './sessionStore';
import { changeOwnPin } from './userService';

/** Every signed-in user can change their own PIN: the current one, then the new one twice. */
export function ChangeOwnPinButton() {
  const user = useSessionStore((s) => s.user);
  const [open, setOpen] = useState(false);
  if (!user) return null;

  const save = async (next: string, current: string) => {
    try {
      await changeOwnPin(user.id, current, next);
    } catch (err) {
      return errorText(err);
    }
    setOpen(false);
    showToast('PIN updated successfully', 'success');
    return null;
  };

  return (
    <>
      <button
        type="button"
        className="theme-button"
        title="Change my PIN"
        aria-label="Change my PIN"
        onClick={() => setOpen(true)}
      >
        <KeyRound size={16} aria-hidden="true" />
      </button>
      {open && <PinDialog title="Change my PIN" askCurrent onSave={save} onClose={() => setOpen(false)} />}
    </>
  );
}
