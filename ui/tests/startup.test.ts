import { describe, expect, it, vi } from 'vitest';
import type { StartPhase } from '../src/app/startup';
import { address, FakeHost, loadApp, PINS, recordLog, texts } from './helpers';

// The daily ticker needs a page; here only its start is seen.
const scheduler = vi.hoisted(() => ({ starts: 0 }));
vi.mock('../src/reports/dailyReport', () => ({
  startDailyReportFromSettings: () => {
    scheduler.starts += 1;
  },
}));

// The segmentation run waits for the drawn screen; here the test says when it is drawn.
const frames = vi.hoisted(() => ({ drawn: [] as Array<() => void> }));
vi.mock('../src/shared/painted', () => ({
  painted: () => new Promise<void>((resolve) => frames.drawn.push(resolve)),
}));
const segmentation = vi.hoisted(() => ({ runs: 0 }));
vi.mock('../src/customers/customerService', async (original) => ({
  ...(await original<typeof import('../src/customers/customerService')>()),
  runRfmTagging: () => {
    segmentation.runs += 1;
    return Promise.resolve(null);
  },
}));

// Initial PINs already configured, as after a first start.
function installPins(): void {
  localStorage.setItem(
    'storvane_install',
    JSON.stringify({ initialPins: { owner: 'o-verifier', admin: 'a-verifier', cashier: 'c-verifier' } }),
  );
}

async function boot(host?: FakeHost) {
  const app = await loadApp(host);
  const startup = await import('../src/app/startup');
  const phase = () => startup.useStartStore.getState().phase;
  const reach = (wanted: StartPhase) =>
    new Promise<void>((resolve) => {
      if (phase() === wanted) return resolve();
      const stop = startup.useStartStore.subscribe((s) => s.phase === wanted && (stop(), resolve()));
    });
  return { ...app, startup, phase, reach };
}

describe('start sequence', () => {
  it('without initial PINs asks for them, refuses bad ones with the core message, then opens the database', async () => {
    const { startup, phase, reach, persistence, database } = await boot();
    await startup.startApplication();
    expect(phase()).toBe('setup');

    expect(await startup.submitInitialPins('12a4', '2222', '3333')).toBe('Each PIN must be exactly 4 digits');
    expect(await startup.submitInitialPins('1111', '2222', '1111')).toBe('The three PINs must be different');
    expect(localStorage.getItem('storvane_install')).toBeNull();
    expect(phase()).toBe('setup');

    expect(await startup.submitInitialPins('1111', '2222', '3333')).toBeNull();
    await reach('ready');
    await database.settleSaves();

    const saved = localStorage.getItem('storvane_install') as string;
    const { initialPins } = JSON.parse(saved) as { initialPins: Record<string, unknown> };
    expect(Object.keys(initialPins)).toEqual(['owner', 'admin', 'cashier']);
    expect(saved).not.toMatch(/1111|2222|3333/);
    expect(await persistence.readIdbRecord()).toBeInstanceOf(Uint8Array);
  });

  it('with initial PINs configured goes straight to ready', async () => {
    installPins();
    const { startup, phase } = await boot();
    const seen: StartPhase[] = [];
    startup.useStartStore.subscribe((s) => seen.push(s.phase));
    const before = scheduler.starts;
    await startup.startApplication();
    expect(phase()).toBe('ready');
    expect(seen).not.toContain('setup');
    expect(scheduler.starts).toBe(before + 1);
  });

  it('draws the ready screen before the customer segmentation, which then runs once', async () => {
    installPins();
    const { startup, phase } = await boot();
    frames.drawn.length = 0;
    const before = segmentation.runs;
    await startup.startApplication();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(phase()).toBe('ready');
    expect(segmentation.runs).toBe(before);
    expect(frames.drawn).toHaveLength(1);
    frames.drawn[0]();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(segmentation.runs).toBe(before + 1);
  });

  it('a failing expense-category seed is logged as a warning and start goes on', async () => {
    vi.doMock('../src/data/seedService', () => ({
      seedExpenseCategories: () => Promise.reject(new Error('no such table: expense_categories')),
    }));
    localStorage.setItem('storvane_install', JSON.stringify({ initialPins: { owner: 'o', admin: 'a', cashier: 'c' } }));
    const { startup, phase } = await boot();
    const log = recordLog();
    await startup.startApplication();
    vi.doUnmock('../src/data/seedService');
    expect(phase()).toBe('ready');
    expect(texts(log, 'warn')).toContain('[App] seedExpenseCategories failed: no such table: expense_categories');
  });

  it('an engine that cannot load ends in its own message, not a blank page', async () => {
    const { startup, phase, core } = await boot();
    core.configureCoreLoader(() => Promise.reject(new Error('failed to load wasm')));
    const log = recordLog();
    await startup.startApplication();
    expect(phase()).toBe('engineFailed');
    expect(texts(log, 'error')).toEqual(['[App] Database engine failed to load: failed to load wasm']);
  });

  it('PINs that cannot be kept are reported and the set-up stays', async () => {
    const host = new FakeHost();
    host.failWrites.add('install.json');
    const { startup, phase } = await boot(host);
    await startup.startApplication();
    const refused = await startup.submitInitialPins('1111', '2222', '3333');
    expect(refused).toMatch(/^The PINs could not be saved/);
    expect(phase()).toBe('setup');
  });
});

/** Web Locks as a browser keeps them for one site: exclusive, granted in order, a wait can be given up. */
class SiteLocks {
  private held = false;
  private waiting: Array<() => void> = [];

  async request(_name: string, options: { signal?: AbortSignal }, work: (lock: object) => Promise<unknown>) {
    if (this.held) {
      await new Promise<void>((granted, refused) => {
        this.waiting.push(granted);
        options.signal?.addEventListener('abort', () => {
          this.waiting = this.waiting.filter((w) => w !== granted);
          refused(new DOMException('The request was aborted.', 'AbortError'));
        });
      });
    }
    this.held = true;
    try {
      return await work({});
    } finally {
      const next = this.waiting.shift();
      if (next) next();
      else this.held = false;
    }
  }
}

describe('two browser tabs of the site', () => {
  it('the second waits for the first; "Use here" takes the database over once the first has stored its changes', async () => {
    installPins();
    vi.stubGlobal('navigator', { locks: new SiteLocks() });
    const first = await boot();
    await first.startup.startApplication();
    expect(first.phase()).toBe('ready');

    const second = await boot();
    await second.startup.startApplication();
    expect(second.phase()).toBe('otherTab');

    // A change the first tab made that no save has been asked for yet.
    await first.core.callCore('setSetting', 'store_address', 'Pune');
    await second.startup.takeOverHere();
    expect(first.phase()).toBe('takenOver');
    expect(second.phase()).toBe('ready');
    expect(await address(second)).toBe('Pune');

    // Nothing the first tab does now reaches the stores the second one writes.
    await first.core.callCore('setSetting', 'store_address', 'Stale');
    await first.database.saveDatabaseDurably();
    await first.database.settleSaves();
    const next = await loadApp();
    expect(await next.database.openFromStores(PINS)).toBe('indexeddb');
    expect(await address(next)).toBe('Pune');
  });

  it('without Web Locks every tab opens the database as before', async () => {
    installPins();
    vi.stubGlobal('navigator', {});
    const first = await boot();
    const second = await boot();
    await first.startup.startApplication();
    await second.startup.startApplication();
    expect([first.phase(), second.phase()]).toEqual(['ready', 'ready']);
  });
});
