// The dashboard's six reads over the real core: they see the page's own copy of the database and
// write nothing, so a refresh never asks for a save, never takes pages and never waits behind (or
// holds up) a sale.
import { describe, expect, it, vi } from 'vitest';
import { loadApp, PINS } from './helpers';

const line = (productId: number, name: string, quantity: number, price: number) => ({
  product_id: productId,
  product_name: name,
  barcode: '',
  barcode_format: 'CODE128',
  image_key: null,
  quantity,
  mrp: price,
  selling_price: price,
  purchase_price: price / 2,
  discount: 0,
  gst_rate: 0,
  stock_quantity: 100,
});

async function shopWithOneSale() {
  const app = await loadApp();
  await app.core.openNew(false, PINS);
  const productId = await app.core.callCore('addProduct', {
    name: 'Amul Butter 500g',
    barcode: '8901262150019',
    selling_price: 275,
    mrp: 285,
    purchase_price: 240,
    stock_quantity: 100,
    reorder_point: 5,
  } as never);
  const sale = (quantity: number) => ({
    lines: [line(productId, 'Amul Butter 500g', quantity, 275)],
    salesmanId: null,
    salesmanName: '',
    commissionPct: 0,
    paymentMode: 'CASH' as const,
    cashReceived: 275 * quantity,
  });
  await app.core.callCore('createBill', sale(2));
  app.core.takePages(app.mod);
  const saves = vi.fn();
  app.core.onSaveRequested(saves);
  const { readDashboard } = await import('../src/dashboard/dashboardData');
  return { ...app, sale, saves, readDashboard };
}

describe('dashboard reads', () => {
  it('answer from the page copy and leave nothing to save', async () => {
    const { core, mod, saves, readDashboard } = await shopWithOneSale();
    for (const stock of [9, 3, 0, 7, 1, 5, 2, 8, 4])
      await core.callCore('addProduct', { name: `Low ${stock}`, stock_quantity: stock, reorder_point: 9 } as never);
    core.takePages(mod);
    saves.mockClear();
    const data = await readDashboard();
    // Nine run low; the card's eight come lowest first.
    expect(data.lowStock.map((p) => p.name)).toEqual([
      'Low 0',
      'Low 1',
      'Low 2',
      'Low 3',
      'Low 4',
      'Low 5',
      'Low 7',
      'Low 8',
    ]);
    expect(data.stats).toMatchObject({ total_sales: 550, total_bills: 1, total_items: 2 });
    expect(data.topProducts).toEqual([{ product_name: 'Amul Butter 500g', total_qty: 2, total_revenue: 550 }]);
    expect(data.expenses).toEqual({ total: 0, count: 0 });
    expect(saves).not.toHaveBeenCalled();
    expect(core.takePages(mod)).toBeNull();
  });

  it('let a sale made while a refresh is under way commit at once, and the next refresh sees it', async () => {
    const { core, mod, sale, saves, readDashboard } = await shopWithOneSale();
    const refreshing = readDashboard();
    const bill = await core.callCore('createBill', sale(1));
    expect(bill.net_amount).toBe(275);
    expect(saves).toHaveBeenCalledTimes(1);
    expect(core.takePages(mod)).not.toBeNull();
    await refreshing;
    expect((await readDashboard()).stats).toMatchObject({ total_sales: 825, total_bills: 2, total_items: 3 });
  });
});
