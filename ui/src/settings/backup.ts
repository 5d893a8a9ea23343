// "Back Up Database" and "Restore from Backup": a standard SQLite copy of the database as it stands,
// and putting such a copy back once it has been checked. In the desktop window the host copies its
// own database file (after every change has landed there) into the file the save dialog names,
// and reads the file its open dialog names, so no image crosses the command bridge as text; in a
// browser the copy is a download and the restored file comes from a file input.
import { checkBackupImage } from '../data/core';
import {
  currentImage,
  replaceStoredImage,
  resumeSaves,
  saveDatabaseDurably,
  stopSavesForReplace,
} from '../data/database';
import { dateStamp, writeIdbRecord, IDB_KEY } from '../data/persistence';
import { offerDownload } from '../platform/download';
import { localHourMinute, localIsoDate } from '../shared/stamp';
import { invokeHost, isHostPresent } from '../platform/host';

/** `Storvane_Backup_{local date}_{time}.sqlite`, e.g. Storvane_Backup_2026-12-17_15-04-05.sqlite. */
export function backupFileName(at: Date = new Date()): string {
  const seconds = String(at.getSeconds()).padStart(2, '0');
  return `Storvane_Backup_${localIsoDate(at)}_${localHourMinute(at).replace(':', '-')}-${seconds}.sqlite`;
}

/** The name the database replaced by a restore is kept under, in the configuration folder. */
export function beforeRestoreName(at: Date = new Date()): string {
  return `storvane.before-restore-${dateStamp(at)}.sqlite`;
}

export const CANDIDATE_URL = '/__db/candidate';

const NOT_SAVED =
  'The latest changes could not be saved to the database file, so no backup was made. Please try again.';

// In the host the copy is made from the database file, so every change must be there first.
async function fileUpToDate(): Promise<void> {
  if (!(await saveDatabaseDurably())) throw new Error(NOT_SAVED);
}

const imageBlob = (image: Uint8Array) => new Blob([image as BlobPart], { type: 'application/vnd.sqlite3' });

/**
 * Offers a backup where the person chooses (the host's save dialog) or as a download. The file
 * name, or null when the save dialog was cancelled. Rejects with words for the person.
 */
export async function backUpDatabase(at: Date = new Date()): Promise<string | null> {
  const name = backupFileName(at);
  if (isHostPresent()) {
    await fileUpToDate();
    const path = await invokeHost('db_backup_save', { title: 'Back Up Database', defaultName: name });
    return typeof path === 'string' ? (path.split('/').pop() ?? name) : null;
  }
  await offerDownload(imageBlob(currentImage()), name);
  return name;
}

/**
 * The backup written before data is wiped, without asking: into the configuration folder in the
 * desktop window, as a download in a browser. Answers the file's name.
 */
export async function writeAutomaticBackup(at: Date = new Date()): Promise<string> {
  const name = backupFileName(at);
  if (isHostPresent()) {
    await fileUpToDate();
    const kept = await invokeHost('db_backup_keep', { name });
    if (typeof kept !== 'string') throw new Error('The backup was not written');
    return kept;
  }
  await offerDownload(imageBlob(currentImage()), name);
  return name;
}

/** A file chosen for restore: its name for messages and its bytes. */
export interface ChosenFile {
  name: string;
  bytes: Uint8Array;
}

/** The host's open dialog; the file it names is read by the host and fetched as it is. */
export async function chooseFileInHost(): Promise<ChosenFile | null> {
  const chosen = await invokeHost('db_restore_choose', { title: 'Restore from Backup' });
  if (chosen === null || typeof chosen !== 'object') return null;
  const response = await fetch(CANDIDATE_URL, { cache: 'no-store' });
  if (!response.ok) throw new Error('The chosen file could not be read');
  const name = (chosen as { name?: unknown }).name;
  return {
    name: typeof name === 'string' ? name : 'the chosen file',
    bytes: new Uint8Array(await response.arrayBuffer()),
  };
}

export type RestoreOutcome =
  | { kind: 'refused'; message: string }
  | { kind: 'cancelled' }
  | { kind: 'failed'; message: string }
  | { kind: 'restored'; keptAs: string };

/** What a restore does to the world, one step each; the default is the real one. */
export interface RestoreSteps {
  check(bytes: Uint8Array): Promise<string | null>;
  confirm(name: string): Promise<boolean>;
  stopSaves(): Promise<boolean>;
  /** Keeps the database being replaced; answers where. */
  keepCurrent(at: Date): Promise<string>;
  replace(bytes: Uint8Array): Promise<void>;
  resume(): void;
}

export const realRestoreSteps = (confirm: (name: string) => Promise<boolean>): RestoreSteps => ({
  check: checkBackupImage,
  confirm,
  stopSaves: stopSavesForReplace,
  keepCurrent: async (at) => {
    const name = beforeRestoreName(at);
    if (isHostPresent()) {
      const kept = await invokeHost('db_backup_keep', { name });
      if (typeof kept !== 'string') throw new Error('The current database could not be kept');
      return kept;
    }
    // In a browser the copy stays beside the database in IndexedDB, under a dated key.
    const key = `${IDB_KEY}.before-restore-${dateStamp(at)}`;
    await writeIdbRecord(key, currentImage());
    return key;
  },
  replace: replaceStoredImage,
  resume: resumeSaves,
});

/**
 * Checks the file and, only when it passes and the person agrees, keeps the current database and
 * puts the file in its place. Nothing is written before the check and the question; a failure
 * after saves were stopped lets them run again. The caller reloads after `restored`.
 */
export async function restoreFromFile(
  file: ChosenFile,
  steps: RestoreSteps,
  at: Date = new Date(),
): Promise<RestoreOutcome> {
  let refusal: string | null;
  try {
    refusal = await steps.check(file.bytes);
  } catch (err) {
    console.error('[backup] The file could not be checked:', err);
    refusal = 'This file could not be checked, so it was not restored.';
  }
  if (refusal !== null) return { kind: 'refused', message: refusal };
  if (!(await steps.confirm(file.name))) return { kind: 'cancelled' };
  if (!(await steps.stopSaves()))
    return { kind: 'failed', message: 'The latest changes could not be saved first, so nothing was restored.' };
  let keptAs: string;
  try {
    keptAs = await steps.keepCurrent(at);
  } catch (err) {
    steps.resume();
    return {
      kind: 'failed',
      message: `The current data could not be kept, so nothing was restored (${errorMessage(err)}).`,
    };
  }
  try {
    await steps.replace(file.bytes);
  } catch (err) {
    steps.resume();
    return {
      kind: 'failed',
      message: `The backup could not be written, so nothing was restored (${errorMessage(err)}).`,
    };
  }
  return { kind: 'restored', keptAs };
}

const errorMessage = (err: unknown) => (err instanceof Error ? err.message : String(err));
