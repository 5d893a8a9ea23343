// "Back Up Database" and "Restore from Backup": a standard SQLite copy of the database as it stands,
// and putting such a copy back once it has been checked. In the desktop window the host copies its
// own database file (after every change has landed there) into the file the save dialog names,
// and reads the file its open dialog names, so no image crosses the command bridge as text; in a
// browser the copy is a download and the restored file comes from a file input.
//
// Product pictures live in their own IndexedDB store, outside the database. So that a backup stays
// one standard SQLite file that restores on its own, the pictures are written into a table of the
// open database just before it is copied out (the copy is made from that database, in the host from
// its file) and the table is dropped right after; the open database holds no second copy of the
// pictures between backups. A restored copy holds the table: its pictures go back into IndexedDB
// when it is first opened, and the table is dropped then.
import { callCore, checkBackupImage } from '../data/core';
import {
  currentImage,
  replaceStoredImage,
  resumeSaves,
  saveDatabaseDurably,
  stopSavesForReplace,
} from '../data/database';
import { dateStamp, writeIdbRecord, IDB_KEY } from '../data/persistence';
import { readAllProductImages, writeProductImages } from '../inventory/productImages';
import { offerDownload } from '../platform/download';
import { localHourMinute, localIsoDate } from '../shared/stamp';
import { invokeHost, isHostPresent } from '../platform/host';
import { auditAfterReload, auditDataAction } from './dataAudit';
import { keepBackup } from './keptBackups';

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

export const imageBlob = (image: Uint8Array) => new Blob([image as BlobPart], { type: 'application/vnd.sqlite3' });

const HEX = Array.from({ length: 256 }, (_, b) => b.toString(16).padStart(2, '0'));

export function toHex(bytes: Uint8Array): string {
  const parts = new Array<string>(bytes.length);
  for (let i = 0; i < bytes.length; i++) parts[i] = HEX[bytes[i]];
  return parts.join('');
}

export function fromHex(text: string): Uint8Array {
  const bytes = new Uint8Array(text.length >> 1);
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(text.substr(i * 2, 2), 16);
  return bytes;
}

/** Copies every stored picture into the open database, for the copy about to be made of it. */
export async function putPicturesIntoDatabase(): Promise<number> {
  const pictures = await readAllProductImages();
  await callCore(
    'setBackupPictures',
    pictures.map(({ key, bytes }) => ({ key, jpeg: toHex(bytes) })),
  );
  return pictures.length;
}

/** Drops the pictures' table again; a failure leaves it for the next backup to replace. */
export async function dropPicturesFromDatabase(): Promise<void> {
  try {
    await callCore('setBackupPictures', []);
  } catch (err) {
    console.warn('[backup] The pictures copied for the backup could not be dropped:', err);
  }
}

async function withPictures<T>(copy: () => Promise<T>): Promise<T> {
  try {
    await putPicturesIntoDatabase();
  } catch (err) {
    throw new Error(`The product pictures could not be added to the backup (${errorMessage(err)}).`, { cause: err });
  }
  try {
    return await copy();
  } finally {
    await dropPicturesFromDatabase();
  }
}

/**
 * Puts back the pictures a restored database carries, then drops them from it. Runs once the
 * database is open at start; answers how many came back.
 */
export async function bringBackPictures(): Promise<number> {
  const pictures = await callCore('getBackupPictures');
  if (pictures.length === 0) return 0;
  await writeProductImages(pictures.map(({ key, jpeg }) => ({ key, bytes: fromHex(jpeg) })));
  await callCore('setBackupPictures', []);
  return pictures.length;
}

/**
 * Offers a backup where the person chooses (the host's save dialog) or as a download. The file
 * name, or null when the save dialog was cancelled. Rejects with words for the person.
 */
export async function backUpDatabase(at: Date = new Date()): Promise<string | null> {
  const name = backupFileName(at);
  const saved = await withPictures(async () => {
    if (isHostPresent()) {
      await fileUpToDate();
      const path = await invokeHost('db_backup_save', { title: 'Back Up Database', defaultName: name });
      return typeof path === 'string' ? (path.split('/').pop() ?? name) : null;
    }
    await offerDownload(imageBlob(currentImage()), name);
    return name;
  });
  if (saved !== null) await auditDataAction('BACKUP', saved);
  return saved;
}

/**
 * The backup written before data is wiped, without asking: into the configuration folder in the
 * desktop window, into the site's own storage in a browser (listed under Backup & Restore).
 * Answers the file's name once the copy is stored.
 */
export async function writeAutomaticBackup(at: Date = new Date()): Promise<string> {
  const name = backupFileName(at);
  const kept = await withPictures(async () => {
    if (isHostPresent()) {
      await fileUpToDate();
      const written = await invokeHost('db_backup_keep', { name });
      if (typeof written !== 'string') throw new Error('The backup was not written');
      return written;
    }
    await keepBackup(name, currentImage(), at);
    return name;
  });
  await auditDataAction('BACKUP', kept);
  return kept;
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
  // The copy kept of the current data is a backup too: it carries the pictures.
  stopSaves: async () => {
    try {
      await putPicturesIntoDatabase();
    } catch (err) {
      console.warn('[backup] The kept copy goes without the product pictures:', err);
    }
    return stopSavesForReplace();
  },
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
  resume: () => {
    resumeSaves();
    void dropPicturesFromDatabase();
  },
});

/**
 * The audit row of a restore: a refusal or failure goes into the current database; a restore's
 * own row waits for the restored database to open.
 */
export async function auditRestore(fileName: string, outcome: RestoreOutcome): Promise<void> {
  if (outcome.kind === 'restored') auditAfterReload('RESTORE', fileName);
  else if (outcome.kind !== 'cancelled') await auditDataAction('RESTORE_FAILED', `${fileName}: ${outcome.message}`);
}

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
