// Audit rows for the whole-shop data actions (backups, restores, wipes), in the signed-in user's
// name. The row records what happened; failing to write it never undoes or stops the action.
import { useSessionStore } from '../access/sessionStore';
import { callCore } from '../data/core';

export type DataAuditAction =
  'BACKUP' | 'RESTORE' | 'RESTORE_FAILED' | 'REMOVE_ALL_DATA' | 'POPULATE_DEMO' | 'FACTORY_RESET';

export async function auditDataAction(
  action: DataAuditAction,
  details: string,
  userId: number | string | undefined = useSessionStore.getState().user?.id,
): Promise<void> {
  try {
    await callCore('writeAudit', userId ?? 'UNKNOWN', action, details);
  } catch (err) {
    console.warn(`[audit] ${action} could not be recorded:`, err);
  }
}

// A restore replaces the database the row would go into, so its row waits over the reload and is
// written into the restored database once it is open.
const PENDING_KEY = 'storvane_pending_restore_audit';

export function auditAfterReload(action: DataAuditAction, details: string): void {
  try {
    const userId = useSessionStore.getState().user?.id ?? 'UNKNOWN';
    sessionStorage.setItem(PENDING_KEY, JSON.stringify({ action, details, userId }));
  } catch (err) {
    console.warn(`[audit] ${action} could not be kept for after the restart:`, err);
  }
}

/** Writes the row kept over a reload, if any, and forgets it. */
interface PendingAudit {
  action: DataAuditAction;
  details: string;
  userId: number | string;
}

function takePending(): PendingAudit | null {
  try {
    const text = sessionStorage.getItem(PENDING_KEY);
    sessionStorage.removeItem(PENDING_KEY);
    return text ? (JSON.parse(text) as PendingAudit) : null;
  } catch {
    return null;
  }
}

export async function writePendingAudit(): Promise<void> {
  const pending = takePending();
  if (pending) await auditDataAction(pending.action, pending.details, pending.userId);
}
