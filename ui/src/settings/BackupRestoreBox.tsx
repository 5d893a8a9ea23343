// The two buttons that copy the database out and put a copy back.
import { useRef, useState, type ChangeEvent } from 'react';
import { DatabaseBackup, Loader2, RotateCcw } from 'lucide-react';
import { useSessionStore } from '../access/sessionStore';
import { confirmDialog } from '../shared/confirmDialog';
import { errorText, showToast } from '../shared/toast';
import { isHostPresent } from '../platform/host';
import { backUpDatabase, chooseFileInHost, realRestoreSteps, restoreFromFile, type ChosenFile } from './backup';

type Busy = 'backup' | 'restore' | null;

const askToReplace = (name: string) =>
  confirmDialog(
    `Replace all of Storvane's data with the backup "${name}"? The data you have now is kept as a ` +
      'dated copy first, and Storvane restarts with the backup and asks you to sign in again.',
    'Confirm Restore',
  );

export function BackupRestoreBox() {
  const [busy, setBusy] = useState<Busy>(null);
  const chooser = useRef<HTMLInputElement>(null);

  const backUp = async () => {
    setBusy('backup');
    try {
      const name = await backUpDatabase();
      if (name) showToast(`Backup saved as ${name}`, 'success');
    } catch (err) {
      console.error('[backup] Backup failed:', err);
      showToast(`The backup was not made: ${errorText(err)}`, 'error');
    } finally {
      setBusy(null);
    }
  };

  const restore = async (file: ChosenFile) => {
    const outcome = await restoreFromFile(file, realRestoreSteps(askToReplace));
    if (outcome.kind === 'refused' || outcome.kind === 'failed') {
      showToast(outcome.message, 'error');
    } else if (outcome.kind === 'restored') {
      showToast(`Backup restored; the previous data is kept as ${outcome.keptAs}. Restarting…`, 'success');
      // Nothing of the replaced database is saved any more: start over from the restored one,
      // signed out, since its users and PINs are the backup's.
      setTimeout(() => {
        useSessionStore.getState().logout();
        window.location.reload();
      }, 1200);
      return true;
    }
    return false;
  };

  const startRestore = async () => {
    if (!isHostPresent()) {
      chooser.current?.click();
      return;
    }
    setBusy('restore');
    let restarting = false;
    try {
      const file = await chooseFileInHost();
      if (file) restarting = await restore(file);
    } catch (err) {
      console.error('[backup] Restore failed:', err);
      showToast(`Nothing was restored: ${errorText(err)}`, 'error');
    } finally {
      if (!restarting) setBusy(null);
    }
  };

  const picked = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.target;
    const file = input.files?.[0];
    input.value = '';
    if (!file) return;
    setBusy('restore');
    let restarting = false;
    try {
      restarting = await restore({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
    } catch (err) {
      console.error('[backup] Restore failed:', err);
      showToast(`Nothing was restored: ${errorText(err)}`, 'error');
    } finally {
      if (!restarting) setBusy(null);
    }
  };

  return (
    <div className="backup-box">
      <p className="panel-caption">
        A backup is a complete copy of the shop's data in one standard SQLite file. Keep it somewhere other than this
        computer; restoring it replaces everything here.
      </p>
      <div className="settings-logo-row">
        <button type="button" className="btn btn-secondary" disabled={busy !== null} onClick={() => void backUp()}>
          {busy === 'backup' ? (
            <Loader2 size={16} className="spin" aria-hidden="true" />
          ) : (
            <DatabaseBackup size={16} aria-hidden="true" />
          )}
          Back Up Database
        </button>
        <button
          type="button"
          className="btn btn-secondary"
          disabled={busy !== null}
          onClick={() => void startRestore()}
        >
          {busy === 'restore' ? (
            <Loader2 size={16} className="spin" aria-hidden="true" />
          ) : (
            <RotateCcw size={16} aria-hidden="true" />
          )}
          Restore from Backup
        </button>
        <input
          ref={chooser}
          type="file"
          accept=".sqlite,.db,application/vnd.sqlite3,application/x-sqlite3"
          hidden
          aria-label="Backup file"
          onChange={(e) => void picked(e)}
        />
      </div>
    </div>
  );
}
