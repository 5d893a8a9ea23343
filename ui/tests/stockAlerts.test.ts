import { beforeEach, describe, expect, it, vi } from 'vitest';

let answers: Array<unknown[] | Error>;
let calls: number;

async function loadStore() {
  vi.doMock('../src/inventory/productService', () => ({
    getLowStockProducts: async () => {
      calls++;
      const next = answers.length > 1 ? answers.shift() : answers[0];
      if (next instanceof Error) throw next;
      return next;
    },
  }));
  const { useStockAlertStore } = await import('../src/app/stockAlertStore');
  return { store: useStockAlertStore, state: () => useStockAlertStore.getState() };
}

const product = (id: number, stock: number) => ({
  id,
  name: `P${id}`,
  stock_quantity: stock,
  reorder_point: 5,
  category: 'C',
});

beforeEach(() => {
  calls = 0;
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout'] });
});

describe('stock alerts', () => {
  it('polls at once and every 30 s; a failed poll keeps the previous list; stop ends the timer', async () => {
    answers = [[product(1, 0), product(2, 3)], new Error('database is locked'), [product(2, 3)]];
    const { state } = await loadStore();
    state().startPolling();
    state().startPolling(); // ignored while polling
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toBe(1);
    expect(state()).toMatchObject({ polling: true, lowStockCount: 2 });

    await vi.advanceTimersByTimeAsync(29_999);
    expect(calls).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toBe(2);
    expect(state().lowStockCount).toBe(2);
    expect(state().lowStockProducts.map((p) => p.id)).toEqual([1, 2]);

    await vi.advanceTimersByTimeAsync(30_000);
    expect(state().lowStockCount).toBe(1);

    state().stopPolling();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(calls).toBe(3);
    expect(state().polling).toBe(false);
  });
});
