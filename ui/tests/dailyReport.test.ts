// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

// What the stores answer; `saved` plays the settings table and outlives a restart.
let stats: Record<string, number> | null;
let salesmen: Array<Record<string, unknown>>;
let products: Array<Record<string, unknown>>;
let lowStock: unknown[];
let saved: Map<string, string>;
let calls: string[];
let shown: Array<{ title: string; body: string }>;

class FakeNotification {
  static permission: NotificationPermission = 'granted';
  static requestPermission = vi.fn(async () => FakeNotification.permission);
  onclick: (() => void) | null = null;
  constructor(title: string, options: { body: string }) {
    shown.push({ title, body: options.body });
  }
}

/** The module as a fresh start of the application finds it. */
async function start() {
  vi.resetModules();
  vi.doMock('../src/sales/billService', () => ({
    getTodayStats: async () => stats,
    getSalesmanPerformance: async () => salesmen,
    getTopProducts: async () => products,
  }));
  vi.doMock('../src/inventory/productService', () => ({ getLowStockProducts: async () => lowStock }));
  vi.doMock('../src/customers/couponService', () => ({
    runDailyBirthdayCoupons: async () => {
      calls.push('birthdays');
      throw new Error('no coupons today');
    },
  }));
  vi.doMock('../src/customers/customerService', () => ({
    runRfmTagging: async () => {
      calls.push('segments');
    },
  }));
  vi.doMock('../src/data/settingsStore', () => ({
    settingsStore: {
      get: (key: string) => saved.get(key),
      setSetting: async (key: string, value: string) => {
        saved.set(key, value);
      },
    },
  }));
  return import('../src/reports/dailyReport');
}

// Local times (the suite runs with TZ=Asia/Kolkata).
const at = (hhmmss: string, day = '2026-12-17') => new Date(`${day}T${hhmmss}`);

beforeEach(() => {
  stats = { total_sales: 15230.5, total_bills: 12, avg_bill: 1269.2, total_commission: 304.61 };
  salesmen = [{ salesman_name: 'Arjun', total_sales: 9000, commission_earned: 270 }];
  products = [{ product_name: 'Amul Butter 500g', total_qty: 14 }];
  lowStock = [{ id: 1 }];
  saved = new Map();
  calls = [];
  shown = [];
  FakeNotification.permission = 'granted';
  vi.stubGlobal('Notification', FakeNotification);
});

describe('the daily summary', () => {
  it('writes every line of a trading day, with the singular low-stock line', async () => {
    const { buildDailySummary } = await start();
    expect((await buildDailySummary(at('20:00:20'))).split('\n')).toEqual([
      '📊 Daily Report — 17/12/2026',
      '💰 Total Sales: ₹15,231',
      '🧾 Bills: 12 | Avg: ₹1,269',
      '💸 Total Commission: ₹305',
      '🏆 Top Salesman: Arjun — ₹9,000 (Commission: ₹270)',
      '📦 Top Product: Amul Butter 500g (14 units)',
      '⚠️ 1 item low on stock',
    ]);
  });

  it.each([
    [[], '✅ All stock levels healthy'],
    [[{ id: 1 }, { id: 2 }, { id: 3 }], '⚠️ 3 items low on stock'],
  ])('leaves out the salesman and product lines on a day without sales (%#)', async (low, last) => {
    stats = null;
    salesmen = [];
    products = [];
    lowStock = low;
    const { buildDailySummary } = await start();
    const lines = (await buildDailySummary(at('20:00:20'))).split('\n');
    expect(lines.slice(1)).toEqual(['💰 Total Sales: ₹0', '🧾 Bills: 0 | Avg: ₹0', '💸 Total Commission: ₹0', last]);
  });
});

describe('the daily ticker', () => {
  it('reports once in the report minute, then segments, and announces the text', async () => {
    const { dailyReportTick, REPORT_TITLE } = await start();
    const announced: string[] = [];
    window.addEventListener('dailyReportReady', (e) =>
      announced.push((e as CustomEvent<{ text: string }>).detail.text),
    );
    await dailyReportTick('20:00', true, at('19:59:50'));
    expect(shown).toEqual([]);
    await dailyReportTick('20:00', true, at('20:00:20'));
    await dailyReportTick('20:00', true, at('20:00:50'));
    expect(shown.map((s) => s.title)).toEqual([REPORT_TITLE]);
    expect(announced).toEqual([shown[0].body]);
    // The birthday run is the day's first tick only; its failure stops nothing.
    expect(calls).toEqual(['birthdays', 'segments']);
    expect(saved.get('daily_report_last_day')).toBe('2026-12-17');
  });

  it('does not report twice in a day: not after a restart in the report minute, nor for a later time', async () => {
    let ticker = await start();
    await ticker.dailyReportTick('20:00', true, at('20:00:05'));
    ticker = await start();
    await ticker.dailyReportTick('20:00', true, at('20:00:35'));
    await ticker.dailyReportTick('21:15', true, at('21:15:00'));
    expect(shown).toHaveLength(1);
    // The next local day reports again; its birthday run comes at its first tick after midnight.
    await ticker.dailyReportTick('20:00', true, at('00:10:00', '2026-12-18'));
    await ticker.dailyReportTick('20:00', true, at('20:00:10', '2026-12-18'));
    expect(shown).toHaveLength(2);
    expect(calls).toEqual(['birthdays', 'segments', 'birthdays', 'birthdays', 'segments']);
  });

  it('shows nothing when the desktop refuses notifications, yet still counts the day as reported', async () => {
    FakeNotification.permission = 'denied';
    const { dailyReportTick } = await start();
    await dailyReportTick('20:00', true, at('20:00:00'));
    expect(shown).toEqual([]);
    expect(calls).toEqual(['birthdays', 'segments']);
  });
});

describe('the scheduler', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
  });

  const hidden = (value: boolean) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => value });
    document.dispatchEvent(new Event('visibilitychange'));
  };

  it('ticks every 30 s while shown and enabled; a hidden window or a switched-off report skips every job', async () => {
    vi.setSystemTime(at('19:59:40'));
    const { startDailyReportScheduler, stopDailyReportScheduler } = await start();
    let enabled = false;
    startDailyReportScheduler(
      () => '20:00',
      () => enabled,
    );
    await vi.advanceTimersByTimeAsync(30_000); // 20:00:10, switched off: no birthday run either
    expect(calls).toEqual([]);

    enabled = true;
    hidden(true);
    await vi.advanceTimersByTimeAsync(30_000); // 20:00:40, hidden
    expect(calls).toEqual([]);
    hidden(false); // back in view within the minute: a tick at once
    await vi.advanceTimersByTimeAsync(0);
    expect(shown).toHaveLength(1);
    expect(calls).toEqual(['birthdays', 'segments']);

    stopDailyReportScheduler();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(calls).toHaveLength(2);
    hidden(false);
  });

  it('on the stored settings, reads the report time afresh at every tick', async () => {
    vi.setSystemTime(at('21:29:45'));
    saved.set('auto_report', 'true');
    saved.set('daily_report_time', '20:00');
    const { startDailyReportFromSettings, stopDailyReportScheduler } = await start();
    startDailyReportFromSettings();
    await vi.advanceTimersByTimeAsync(30_000); // 21:30:15, still set for 20:00
    expect(shown).toEqual([]);
    saved.set('daily_report_time', '21:30');
    await vi.advanceTimersByTimeAsync(30_000); // 21:30:45
    expect(shown).toHaveLength(1);
    stopDailyReportScheduler();
  });
});
