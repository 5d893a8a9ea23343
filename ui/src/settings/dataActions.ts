// The data management card's whole-shop actions: populate a demo store, remove all business data,
// factory reset, each confirmed first, written durably before the interface reloads.
import { promptAdmin, useSessionStore } from '../access/sessionStore';
import { saveDatabaseDurably } from '../data/database';
import { generateDemoStore, wipeBusinessData } from '../data/demoStoreService';
import { IMAGE_DB_NAME } from '../inventory/productImages';
import { confirmDialog } from '../shared/confirmDialog';
import { painted } from '../shared/painted';
import { errorText, showNotice, showToast } from '../shared/toast';
import { writeAutomaticBackup } from './backup';
import { auditDataAction } from './dataAudit';
import { reloadInterface } from './reloadInterface';

export const POPULATE_MESSAGE =
  'This will replace all current business data (products, bills, customers, salesmen, expenses) with a freshly generated demo store. Continue?';

export const REMOVE_ALL_MESSAGE = [
  'Remove All Demo Data?',
  '',
  'This action will permanently delete:',
  '• Products',
  '• Bills',
  '• Customers',
  '• Expenses',
  '• Salesmen',
  '• Reports',
  '• GST Records',
  '• Loyalty Data',
  '• Dead Stock Records',
  '• Dashboard Analytics',
  '• Generated Demo Data',
  '',
  'This action cannot be undone.',
].join('\n');

export const FACTORY_RESET_MESSAGE = [
  '⚠️ FACTORY RESET',
  '',
  'This will permanently delete ALL data including bills, products, customers, and expenses. Default users and settings will be restored.',
  '',
  'This action CANNOT be undone. Continue?',
].join('\n');

export const RELOAD_DELAY_MS = 1_000;

/**
 * A wipe can always be undone: the data is copied out first, and without that copy nothing is
 * removed (the error stops the wipe).
 */
async function keepBackupFirst(): Promise<string> {
  try {
    return await writeAutomaticBackup();
  } catch (err) {
    throw new Error(`The backup before removing could not be written, so nothing was removed: ${errorText(err)}`, {
      cause: err,
    });
  }
}

const keptText = (name: string) => `The data before it is kept in the backup ${name}.`;

async function writtenToStores(): Promise<void> {
  if (!(await saveDatabaseDurably()))
    console.warn('[DB] The change could not be confirmed as stored; reloading from what the stores hold');
}

export const OWNER_ONLY = 'Only the owner can do this.';

/**
 * True once the demo store is written and a reload is on its way; false when declined or failed.
 * It replaces the shop's data like the other wipes, so it is the owner's, with a backup first.
 */
export async function populateDemoStore(onStart: () => void = () => {}): Promise<boolean> {
  if (useSessionStore.getState().user?.role !== 'SUPERADMIN') {
    showToast(OWNER_ONLY, 'error');
    return false;
  }
  if (!(await confirmDialog(POPULATE_MESSAGE, 'Populate Demo Data'))) return false;
  if (!(await promptAdmin('Populate Demo'))) {
    showToast('Populate Demo cancelled', 'info');
    return false;
  }
  onStart();
  await painted(); // the busy button and the bar show before the generation holds the window
  try {
    const kept = await keepBackupFirst();
    const counts = await generateDemoStore();
    await auditDataAction(
      'POPULATE_DEMO',
      `${counts.products} products, ${counts.customers} customers, ${counts.bills} bills; backup ${kept}`,
    );
    await writtenToStores();
    showToast(
      `Demo data generated: ${counts.products} products, ${counts.customers} customers, ${counts.bills} bills!`,
      'success',
    );
    showNotice(keptText(kept), 'info');
    setTimeout(reloadInterface, RELOAD_DELAY_MS);
    return true;
  } catch (err) {
    console.error('Populate Demo failed:', err);
    showToast(errorText(err), 'error');
    return false;
  }
}

/** Removes the business data after the owner's confirmation; product pictures stay. */
export async function removeAllData(onStart: () => void = () => {}): Promise<boolean> {
  if (!(await confirmDialog(REMOVE_ALL_MESSAGE, 'Remove All Data'))) return false;
  onStart();
  try {
    const kept = await keepBackupFirst();
    await wipeBusinessData();
    await auditDataAction('REMOVE_ALL_DATA', `Backup ${kept}`);
    await writtenToStores();
    showNotice(`All business data removed. Restoring a clean app… ${keptText(kept)}`, 'success');
    setTimeout(reloadInterface, RELOAD_DELAY_MS);
    return true;
  } catch (err) {
    console.error('Remove All Data failed:', err);
    showToast(errorText(err), 'error');
    return false;
  }
}

/** Resolves once the picture database is gone, or could not be deleted (ignored). */
export function deleteProductPictures(): Promise<void> {
  return new Promise((resolve) => {
    try {
      const request = indexedDB.deleteDatabase(IMAGE_DB_NAME);
      request.onsuccess = () => resolve();
      request.onerror = () => resolve();
      // An open connection holds the deletion until the reload closes it.
      request.onblocked = () => resolve();
    } catch {
      resolve();
    }
  });
}

/** The owner's reset: business data and product pictures removed, users and settings kept. */
export async function factoryReset(): Promise<boolean> {
  if (!(await confirmDialog(FACTORY_RESET_MESSAGE, 'Factory Reset'))) return false;
  if (!(await promptAdmin('Factory Reset'))) {
    showToast('Factory reset cancelled', 'info');
    return false;
  }
  let kept: string;
  try {
    kept = await keepBackupFirst();
    // The audit trail goes too; the reset's own row is the first of the new one.
    await wipeBusinessData(true);
  } catch (err) {
    showToast(`Reset failed: ${errorText(err)}`, 'error');
    return false;
  }
  await auditDataAction('FACTORY_RESET', `Backup ${kept}`);
  await writtenToStores();
  await deleteProductPictures();
  // Kept over the reload until dismissed: it says which backup holds the old data.
  showNotice(`Factory reset done. ${keptText(kept)}`, 'success');
  setTimeout(reloadInterface, RELOAD_DELAY_MS);
  return true;
}
