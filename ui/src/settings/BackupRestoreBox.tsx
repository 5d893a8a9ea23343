// The two buttons that copy the database out and put a copy back, and in a browser the automatic
// backups kept in the site's storage, each of which can be restored or downloaded.
import { useCallback, useEffect, useRef, useState, type ChangeEvent } from 'react';
import { DatabaseBackup, Download, Loader2, RotateCcw } from 'lucide-react';
import { useSessionStore } from '../access/sessionStore';
import { confirmDialog } from '../shared/confirmDialog';
import { errorText, showToast } from '../shared/toast';
import { offerDownload } from '../platform/download';
import { isHostPresent } from '../platform/host';
import {
  auditRestore,
  backUpDatabase,
  chooseFileInHost,
  imageBlob,
  realRestoreSteps,
  restoreFromFile,
  type ChosenFile,
} from './backup';
import { listKeptBackups, readKeptBackup, type KeptBackup } from './keptBackups';

type Busy = 'backup' | 'restore' | null;

/** Bytes as a person reads them: "812 KB", "4.3 MB". */
export function sizeText(bytes: number): string {
  if (bytes < 1024 * 1024) return `${Math.max(1, Math.round(bytes / 1024))} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

function KeptBackupList({
  kept,
  disabled,
  onRestore,
  onDownload,
}: {
  kept: KeptBackup[];
  disabled: boolean;
  onRestore(entry: KeptBackup): void;
  onDownload(entry: KeptBackup): void;
}) {
  if (kept.length === 0) return null;
  return (
    <>
      <p className="panel-caption">Automatic backups, made before data was removed or replaced:</p>
      <table className="kept-backups" aria-label="Automatic backups">
        <thead>
          <tr>
            <th scope="col">Name</th>
            <th scope="col">Date</th>
            <th scope="col">Size</th>
            <th scope="col">Actions</th>
          </tr>
        </thead>
        <tbody>
          {kept.map((entry) => (
            <tr key={entry.name}>
              <td>{entry.name}</td>
              <td>{new Date(entry.savedAt).toLocaleString()}</td>
              <td>{sizeText(entry.size)}</td>
              <td>
                <button
                  type="button"
                  className="btn btn-secondary btn-small"
                  disabled={disabled}
                  aria-label={`Restore ${entry.name}`}
                  onClick={() => onRestore(entry)}
                >
                  <RotateCcw size={14} aria-hidden="true" /> Restore
                </button>
                <button
                  type="button"
                  className="btn btn-secondary btn-small"
                  disabled={disabled}
                  aria-label={`Download ${entry.name}`}
                  onClick={() => onDownload(entry)}
                >
                  <Download size={14} aria-hidden="true" /> Download
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </>
  );
}

const askToReplace = (name: string) =>
  confirmDialog(
    `Replace all of Storvane's data with the backup "${name}"? The data you have now is kept as a ` +
      'dated copy first, and Storvane restarts with the backup and asks you to sign in again.',
    'Confirm Restore',
  );

export function BackupRestoreBox() {
  const [busy, setBusy] = useState<Busy>(null);
  const [kept, setKept] = useState<KeptBackup[]>([]);
  const chooser = useRef<HTMLInputElement>(null);

  // The desktop window keeps its automatic backups as files in the configuration folder.
  const refreshKept = useCallback(async () => {
    if (isHostPresent()) return;
    try {
      setKept(await listKeptBackups());
    } catch (err) {
      console.warn('[backup] The kept backups could not be listed:', err);
    }
  }, []);

  useEffect(() => {
    void refreshKept();
  }, [refreshKept]);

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
    await auditRestore(file.name, outcome);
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

  const restoreKept = async (entry: KeptBackup) => {
    setBusy('restore');
    let restarting = false;
    try {
      const bytes = await readKeptBackup(entry.name);
      if (!bytes) {
        showToast(`The backup ${entry.name} is no longer kept.`, 'error');
        void refreshKept();
      } else restarting = await restore({ name: entry.name, bytes });
    } catch (err) {
      console.error('[backup] Restore failed:', err);
      showToast(`Nothing was restored: ${errorText(err)}`, 'error');
    } finally {
      if (!restarting) setBusy(null);
    }
  };

  const downloadKept = async (entry: KeptBackup) => {
    try {
      const bytes = await readKeptBackup(entry.name);
      if (bytes) await offerDownload(imageBlob(bytes), entry.name);
      else showToast(`The backup ${entry.name} is no longer kept.`, 'error');
    } catch (err) {
      showToast(`The backup could not be downloaded: ${errorText(err)}`, 'error');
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
      <KeptBackupList
        kept={kept}
        disabled={busy !== null}
        onRestore={(entry) => void restoreKept(entry)}
        onDownload={(entry) => void downloadKept(entry)}
      />
    </div>
  );
}
