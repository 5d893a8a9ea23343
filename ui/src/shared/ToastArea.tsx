import { useEffect, useState } from 'react';
import { dismissNotice, subscribeToNotices, subscribeToToasts, TOAST_LIFETIME_MS, type Toast } from './toast';

/**
 * Keeps its own list: toasts go away with the area when the interface changes state. Notices are
 * shared by every area and stay until their "Dismiss" button is pressed.
 */
export function ToastArea() {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const [notices, setNotices] = useState<readonly Toast[]>([]);
  useEffect(() => {
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const stop = subscribeToToasts((toast) => {
      if (toast.sticky) return;
      setToasts((list) => [...list, toast]);
      const timer = setTimeout(() => {
        timers.delete(timer);
        setToasts((list) => list.filter((t) => t.id !== toast.id));
      }, TOAST_LIFETIME_MS);
      timers.add(timer);
    });
    const stopNotices = subscribeToNotices(setNotices);
    return () => {
      stop();
      stopNotices();
      for (const timer of timers) clearTimeout(timer);
    };
  }, []);
  return (
    <div className="toast-area" aria-live="polite">
      {notices.map((notice) => (
        <div key={`n${notice.id}`} className={`toast toast-notice toast-${notice.type}`} role="alert">
          <span className="toast-text">{notice.message}</span>
          <button type="button" className="toast-dismiss" onClick={() => dismissNotice(notice.id)}>
            Dismiss
          </button>
        </div>
      ))}
      {toasts.map((toast) => (
        <div key={toast.id} className={`toast toast-${toast.type}`} role={toast.type === 'error' ? 'alert' : 'status'}>
          {toast.message}
        </div>
      ))}
    </div>
  );
}
