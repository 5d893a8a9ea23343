// Transient messages and notices. Every toast area mounted when the toast is delivered gets it;
// with none mounted it is dropped. A notice is for data lost, kept or at risk: it stays in every
// area until the user dismisses it, and it survives a reload of the interface (session storage).
export type ToastType = 'info' | 'success' | 'error';

export interface Toast {
  id: number;
  message: string;
  type: ToastType;
  /** A notice: drawn from the notice list, not timed out. */
  sticky?: true;
}

export const TOAST_LIFETIME_MS = 3_000;
export const NOTICES_KEY = 'storvane_notices';

type Listener = (toast: Toast) => void;
type NoticeListener = (notices: readonly Toast[]) => void;

const areas = new Set<Listener>();
const noticeAreas = new Set<NoticeListener>();
let lastId = 0;

/** What a thrown value says, for a message to the user. */
export const errorText = (err: unknown): string => (err instanceof Error ? err.message : String(err));

export function showToast(message: string, type: ToastType = 'info'): void {
  deliver({ id: ++lastId, message, type });
}

function deliver(toast: Toast): void {
  // Delivered on the next task: a toast raised together with a change of screen (PIN accepted,
  // code verified) then shows in the new screen's area instead of going away with the old one.
  setTimeout(() => {
    for (const area of areas) area(toast);
  }, 0);
}

/** A toast area registers here while it is mounted. */
export function subscribeToToasts(listener: Listener): () => void {
  areas.add(listener);
  return () => {
    areas.delete(listener);
  };
}

function sessionStore(): Storage | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage;
  } catch {
    return null;
  }
}

function readKeptNotices(): Toast[] {
  try {
    const parsed: unknown = JSON.parse(sessionStore()?.getItem(NOTICES_KEY) ?? '[]');
    if (!Array.isArray(parsed)) return [];
    return parsed.filter((n: unknown): n is Toast => {
      if (typeof n !== 'object' || n === null) return false;
      const { id, message, type } = n as Partial<Record<keyof Toast, unknown>>;
      return typeof id === 'number' && typeof message === 'string' && typeof type === 'string';
    });
  } catch {
    return [];
  }
}

let notices: Toast[] = readKeptNotices();
lastId = notices.reduce((max, n) => Math.max(max, n.id), 0);

function noticesChanged(): void {
  try {
    const store = sessionStore();
    if (notices.length) store?.setItem(NOTICES_KEY, JSON.stringify(notices));
    else store?.removeItem(NOTICES_KEY);
  } catch {
    // A notice that cannot be kept over a reload still shows now.
  }
  for (const area of noticeAreas) area(notices);
}

/** A message about data lost, kept or not yet written: it stays until dismissed. */
export function showNotice(message: string, type: ToastType = 'error'): void {
  if (notices.some((n) => n.message === message)) return;
  const notice: Toast = { id: ++lastId, message, type };
  notices = [...notices, notice];
  noticesChanged();
  // Whoever listens for toasts hears it too; the areas draw it from the notice list.
  deliver({ ...notice, sticky: true });
}

export function dismissNotice(id: number): void {
  notices = notices.filter((n) => n.id !== id);
  noticesChanged();
}

export const currentNotices = (): readonly Toast[] => notices;

/** Notice areas hear the whole list at once and on every change. */
export function subscribeToNotices(listener: NoticeListener): () => void {
  noticeAreas.add(listener);
  listener(notices);
  return () => {
    noticeAreas.delete(listener);
  };
}
