// The dashboard's figures: read on entry, every 30 seconds while shown and on demand. A failed
// refresh keeps the figures it had.
import { useCallback, useEffect, useRef, useState } from 'react';
import { EMPTY_DASHBOARD, readDashboard, type DashboardData } from './dashboardData';

export const REFRESH_INTERVAL_MS = 30_000;
// Long enough for the refresh icon to be seen turning even when the reads take a few ms.
const SPIN_MS = 500;

export interface DashboardState {
  data: DashboardData;
  /** Null until the first refresh has finished. */
  refreshedAt: Date | null;
  refreshing: boolean;
  refresh(): void;
}

export function useDashboard(): DashboardState {
  const [data, setData] = useState<DashboardData>(EMPTY_DASHBOARD);
  const [refreshedAt, setRefreshedAt] = useState<Date | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  const mounted = useRef(true);

  const refresh = useCallback(() => {
    setRefreshing(true);
    // Runs never cancel one another: whichever answers last is what shows.
    void readDashboard()
      .then(
        (next) => {
          if (mounted.current) setData(next);
        },
        (err: unknown) => console.error('Dashboard data refresh failed:', err),
      )
      .finally(() => {
        if (!mounted.current) return;
        setRefreshedAt(new Date());
        setTimeout(() => {
          if (mounted.current) setRefreshing(false);
        }, SPIN_MS);
      });
  }, []);

  useEffect(() => {
    mounted.current = true;
    refresh();
    const timer = setInterval(refresh, REFRESH_INTERVAL_MS);
    return () => {
      mounted.current = false;
      clearInterval(timer);
    };
  }, [refresh]);

  return { data, refreshedAt, refreshing, refresh };
}

/**
 * The shown value of a stat card: from 0 up to `target` over one second, a step per frame,
 * floor(progress × target); a target of 0 shows at once.
 */
export function useCountUp(target: number, durationMs = 1000): number {
  const [shown, setShown] = useState(0);
  useEffect(() => {
    if (target === 0) {
      setShown(0);
      return;
    }
    let frame = 0;
    const start = performance.now();
    const step = () => {
      const progress = Math.min(1, (performance.now() - start) / durationMs);
      setShown(Math.floor(progress * target));
      if (progress < 1) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [target, durationMs]);
  return shown;
}
