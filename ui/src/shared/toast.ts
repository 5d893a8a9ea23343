// Transient messages. Every toast area mounted when the toast is delivered gets it; with none
// mounted it is dropped.
export type ToastType = 'info' | 'success' | 'error';

export interface Toast {
  id: number;
  message: string;
  type: ToastType;
}

export const TOAST_LIFETIME_MS = 3_000;

type Listener = (toast: Toast) => void;

const areas = new Set<Listener>();
let lastId = 0;

/** What a thrown value says, for a message to the user. */
export const errorText = (err: unknown): string => (err instanceof Error ? err.message : String(err));

export function showToast(message: string, type: ToastType = 'info'): void {
  const toast: Toast = { id: ++lastId, message, type };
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
