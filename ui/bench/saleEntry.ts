// Bundled for the browser benchmark: the interface's own persistence (page log, load order) over
// the WebAssembly core, driven from the benchmark page through globalThis.svSale.
import { callCore, loadCore } from '../src/data/core';
import { initDatabase, saveDatabaseDurably, settleSaves } from '../src/data/database';
import { writeIdbRecord } from '../src/data/persistence';
import type { CartLine } from '../src/sales/cartStore';

const PINS = { owner: 'bench-owner', admin: 'bench-admin', cashier: 'bench-cashier' };

let lines: CartLine[] = [];

(globalThis as typeof globalThis & { svSale?: unknown }).svSale = {
  /** Puts an image where a browser of an earlier version kept it. */
  async storeImage(url: string): Promise<number> {
    const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
    await writeIdbRecord('sqlite_binary', bytes);
    return bytes.length;
  },
  /** Opens the database as the application does; answers where from and how long it took. */
  async open(): Promise<{ source: string; ms: number }> {
    await loadCore();
    const t0 = performance.now();
    const source = await initDatabase(PINS);
    return { source, ms: performance.now() - t0 };
  },
  async settle(): Promise<number> {
    const t0 = performance.now();
    await settleSaves();
    return performance.now() - t0;
  },
  /** A cart of the first `count` products in stock. */
  async cart(count: number): Promise<void> {
    const products = await callCore('getAllProducts');
    lines = products
      .filter((p) => p.stock_quantity > 100)
      .slice(0, count)
      .map((p) => ({
        product_id: p.id,
        product_name: p.name,
        barcode: p.barcode ?? '',
        barcode_format: p.barcode_format,
        image_key: p.image_key,
        quantity: 1,
        mrp: p.mrp,
        selling_price: p.selling_price,
        purchase_price: p.purchase_price,
        discount: 0,
        gst_rate: p.gst_rate,
        stock_quantity: p.stock_quantity,
      }));
  },
  /** One sale made and acknowledged as the till does: createBill, then the durable save. */
  async sale(): Promise<{ createMs: number; durableMs: number; ok: boolean }> {
    const t0 = performance.now();
    await callCore('createBill', {
      lines,
      salesmanId: null,
      salesmanName: '',
      commissionPct: 0,
      paymentMode: 'CASH',
      cashReceived: 100000,
      actingUser: 'bench',
    });
    const t1 = performance.now();
    const ok = await saveDatabaseDurably();
    return { createMs: t1 - t0, durableMs: performance.now() - t0, ok };
  },
};
