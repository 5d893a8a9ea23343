// Seconds left of a sign-in or supervisor lock, counting down once a second to 0. The core keeps
// the lock; this only draws it between answers.
import { useCallback, useEffect, useState } from 'react';

export function useLockCountdown(): [number, (seconds: number) => void] {
  const [until, setUntil] = useState(0);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (until <= now) return;
    const timer = window.setInterval(() => setNow(Date.now()), 250);
    return () => window.clearInterval(timer);
  }, [until, now]);
  const lock = useCallback((seconds: number) => {
    const start = Date.now();
    setNow(start);
    setUntil(seconds > 0 ? start + seconds * 1000 : 0);
  }, []);
  return [Math.max(0, Math.ceil((until - now) / 1000)), lock];
}
