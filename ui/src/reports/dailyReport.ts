// The end-of-day summary as a desktop notification, and the once-a-day jobs that share its ticker:
// birthday coupons at the first tick of a local day, segmentation after the report.
import { runDailyBirthdayCoupons } from '../customers/couponService';
import { runRfmTagging } from '../customers/customerService';
import { settingsStore } from '../data/settingsStore';
import { getLowStockProducts } from '../inventory/productService';
import { getSalesmanPerformance, getTodayStats, getTopProducts } from '../sales/billService';
import { formatAmount } from '../shared/currency/format';
import { localIsoDate, localHourMinute } from '../shared/stamp';

export const REPORT_TITLE = 'Storvane — Daily Report Ready';
// The day of the last report outlives a restart, so a restart in the report minute cannot show it twice.
export const LAST_REPORT_DAY_KEY = 'daily_report_last_day';
const TICK_MS = 30_000;

const money = (n: number | null | undefined) => formatAmount(n ?? 0);

export async function buildDailySummary(now: Date = new Date()): Promise<string> {
  const stats = await getTodayStats();
  const salesmen = await getSalesmanPerformance();
  const products = await getTopProducts();
  const low = await getLowStockProducts();
  const lines = [
    `📊 Daily Report — ${now.toLocaleDateString('en-IN')}`,
    `💰 Total Sales: ${money(stats?.total_sales)}`,
    `🧾 Bills: ${stats?.total_bills ?? 0} | Avg: ${money(stats?.avg_bill)}`,
    `💸 Total Commission: ${money(stats?.total_commission)}`,
  ];
  const top = salesmen[0];
  if (top)
    lines.push(
      `🏆 Top Salesman: ${top.salesman_name} — ${money(top.total_sales)} (Commission: ${money(top.commission_earned)})`,
    );
  const product = products[0];
  if (product) lines.push(`📦 Top Product: ${product.product_name} (${product.total_qty} units)`);
  const n = low.length;
  lines.push(n === 0 ? '✅ All stock levels healthy' : `⚠️ ${n} ${n === 1 ? 'item' : 'items'} low on stock`);
  return lines.join('\n');
}

// The page's own icon; the desktop shows it beside the text.
const ICON = '/favicon.svg';

export async function notifyDesktop(title: string, body: string): Promise<void> {
  if (typeof Notification === 'undefined') return;
  if (Notification.permission === 'granted') {
    const shown = new Notification(title, { body, icon: ICON });
    shown.onclick = () => window.focus();
    return;
  }
  if (Notification.permission === 'default' && (await Notification.requestPermission()) === 'granted')
    new Notification(title, { body, icon: ICON });
}

// Markers set before the slow steps, so a tick still waiting on the database keeps the next one out.
let birthdayDay: string | null = null;
let reportDay: string | null = null;

/** Forgets the in-memory markers, as a restart of the application does. */
export function forgetDailyMarkers(): void {
  birthdayDay = null;
  reportDay = null;
}

export async function dailyReportTick(reportTime: string, enabled: boolean, now: Date = new Date()): Promise<void> {
  const day = localIsoDate(now);
  if (birthdayDay !== day) {
    birthdayDay = day;
    await runDailyBirthdayCoupons().catch(() => undefined);
  }
  if (!enabled || localHourMinute(now) !== reportTime) return;
  if (reportDay === day || settingsStore.get(LAST_REPORT_DAY_KEY) === day) return;
  reportDay = day;
  await settingsStore
    .setSetting(LAST_REPORT_DAY_KEY, day)
    .catch((err: unknown) => console.warn('[report] The report day could not be kept:', err));
  let summary: string;
  try {
    summary = await buildDailySummary(now);
  } catch (err) {
    console.error('[report] Daily summary failed:', err);
    return;
  }
  await notifyDesktop(REPORT_TITLE, summary);
  await runRfmTagging().catch(() => undefined);
  window.dispatchEvent(new CustomEvent('dailyReportReady', { detail: { text: summary } }));
}

let stopRunning: (() => void) | null = null;

/** Starts (or restarts) the ticker: every 30 s, and whenever the window comes back into view. */
export function startDailyReportScheduler(reportTime: () => string, enabled: () => boolean): void {
  stopRunning?.();
  // Without a page there is no window to show a report in (the start sequence run headless).
  if (typeof document === 'undefined') return;
  if (typeof Notification !== 'undefined' && Notification.permission === 'default')
    void Notification.requestPermission().catch(() => undefined);
  const tick = () => {
    if (document.hidden || !enabled()) return;
    dailyReportTick(reportTime(), true).catch((err: unknown) => console.error('[report] Tick failed:', err));
  };
  const timer = setInterval(tick, TICK_MS);
  const onVisible = () => {
    if (!document.hidden) tick();
  };
  document.addEventListener('visibilitychange', onVisible);
  stopRunning = () => {
    clearInterval(timer);
    document.removeEventListener('visibilitychange', onVisible);
    stopRunning = null;
  };
}

/** The ticker on the stored report time and switch, read afresh at every tick. */
export function startDailyReportFromSettings(): void {
  startDailyReportScheduler(
    () => settingsStore.get('daily_report_time') ?? '20:00',
    () => settingsStore.get('auto_report') === 'true',
  );
}

export function stopDailyReportScheduler(): void {
  stopRunning?.();
}
