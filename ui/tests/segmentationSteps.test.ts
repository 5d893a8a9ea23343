// @vitest-environment jsdom
// The segmentation from the interface: a large register is worked through in steps, and the page
// gets its turn between them.
import { describe, expect, it, vi } from 'vitest';
import { loadApp, PINS } from './helpers';

vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

// Every operation is noted as it reaches the real core.
const seen = vi.hoisted(() => ({ log: [] as string[], at: [] as number[] }));
vi.mock('../src/data/core', async (original) => {
  const real = await original<typeof import('../src/data/core')>();
  const callCore: typeof real.callCore = (operation, ...args) => {
    seen.log.push(operation);
    seen.at.push(performance.now());
    return real.callCore(operation, ...args);
  };
  return { ...real, callCore };
});

async function shopWith(customers: number) {
  const { core } = await loadApp();
  await core.openNew(false, PINS);
  const rows = Array.from({ length: customers }, (_, i) => ({
    row: i + 2,
    name: `Buyer ${i}`,
    phone: `9${String(i).padStart(9, '0')}`,
    email: '',
    city: '',
    address: '',
    tier: '',
    points: '',
    dob: '',
    anniversary: '',
  }));
  const imported = await core.callCore('importCustomers', rows);
  expect(imported.filter((r) => r.ok)).toHaveLength(customers);
  return { core, ...(await import('../src/customers/customerService')) };
}

describe('runRfmTagging from the interface', () => {
  it('tags 1,200 customers in steps and lets other tasks run between the steps', async () => {
    const { core, runRfmTagging } = await shopWith(1200);
    seen.log.length = 0;
    const turns = setInterval(() => seen.log.push('turn'), 0);
    try {
      await runRfmTagging();
    } finally {
      clearInterval(turns);
    }
    const order = seen.log.filter((entry, i, all) => entry !== 'turn' || all[i - 1] !== 'turn');
    // Steps with customers, then one that finds none left; other tasks run before each step.
    const steps = order.filter((entry) => entry === 'runRfmTaggingStep').length;
    expect(steps).toBeGreaterThanOrEqual(3);
    expect(order).toEqual(Array.from({ length: steps * 2 }, (_, i) => (i % 2 ? 'runRfmTaggingStep' : 'turn')));
    const all = await core.callCore('getAllCustomers');
    expect(all.filter((c) => c.segment === 'New')).toHaveLength(1200);
  });

  it('takes no step while keys come, and goes on once they have stopped for 100 ms', async () => {
    const { runRfmTagging } = await shopWith(300);
    seen.log.length = 0;
    seen.at.length = 0;
    // A key every 20 ms for 300 ms, the first one before the run starts.
    let lastKeyAt = 0;
    const key = () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: '8' }));
      lastKeyAt = performance.now();
    };
    key();
    const keys = setInterval(key, 20);
    const run = runRfmTagging();
    await new Promise((resolve) => setTimeout(resolve, 300));
    clearInterval(keys);
    await run;
    expect(seen.log.length).toBeGreaterThan(0);
    expect(seen.at[0] - lastKeyAt).toBeGreaterThanOrEqual(100);
  });
});
