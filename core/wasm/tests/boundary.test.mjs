import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadCore } from './load-core.mjs';
import { API_VERSION } from '../../../ui/src/data/coreClient.js';

async function openedCore() {
  const core = await loadCore();
  const pins = core.call('makeInitialPins', ['1111', '2222', '3333']);
  assert.equal(pins.ok, true);
  const opened = core.openNew(true, pins.result);
  assert.deepEqual(opened, { ok: true, save: true });
  return { core, pins: pins.result };
}

test("the boundary speaks its client's version and refuses unknown operations by name", async () => {
  const core = await loadCore();
  assert.equal(core.apiVersion(), API_VERSION);
  assert.deepEqual(core.call('noSuchOperation'), {
    ok: false,
    error: 'Unknown operation: noSuchOperation',
    save: false,
  });
});

test('a failure crosses the boundary with the engine message and requests no save', async () => {
  const { core } = await openedCore();
  const created = core.call('createUser', ['Counter 2', '4321', 'CASHIER']);
  assert.equal(created.ok, true);
  assert.equal(created.save, true);
  const duplicate = core.call('createUser', ['Counter 2', '8765', 'CASHIER']);
  assert.equal(duplicate.ok, false);
  assert.equal(duplicate.save, false);
  assert.equal(duplicate.error, 'UNIQUE constraint failed: users.username');
});

test('a rule failure carries the system text', async () => {
  const core = await loadCore();
  assert.equal(core.call('makeInitialPins', ['12a4', '2222', '3333']).error, 'Each PIN must be exactly 4 digits');
  assert.equal(core.call('makeInitialPins', ['1111', '1111', '3333']).error, 'The three PINs must be different');
});

test('an image round trip keeps every row', async () => {
  const { core, pins } = await openedCore();
  for (let i = 0; i < 25; i += 1) core.call('createUser', [`Clerk ${i}`, String(1000 + i), 'CASHIER']);
  core.call('setSetting', ['store_address', '12 MG Road, Bengaluru']);
  core.call('seedExpenseCategories');
  const image = core.exportImage();
  assert.equal(Buffer.from(image.subarray(0, 16)).toString('latin1'), 'SQLite format 3\0');

  const other = await loadCore();
  assert.deepEqual(other.openImage(image, pins), { ok: true, save: true });
  assert.deepEqual(other.call('listUsers').result, core.call('listUsers').result);
  assert.deepEqual(other.call('getSettings').result, core.call('getSettings').result);
  assert.deepEqual(other.call('getAllProducts').result, core.call('getAllProducts').result);
  assert.equal(other.call('getAllProducts').result.length, 2);
  assert.equal(other.call('listUsers').result.length, 28);
  // The module hands out its own file; what the caller holds is a copy the next change leaves alone.
  const held = Buffer.from(image);
  core.call('createUser', ['Clerk late', '9999', 'CASHIER']);
  assert.deepEqual(Buffer.from(image), held);
  assert.notDeepEqual(Buffer.from(core.exportImage()), held);
});

test('an unreadable image fails to open with the engine message and leaves no connection', async () => {
  const { pins } = await openedCore();
  const core = await loadCore();
  const garbage = new TextEncoder().encode('this is not a database image, just text '.repeat(200));
  const opened = core.openImage(garbage, pins);
  assert.equal(opened.ok, false);
  assert.match(opened.error, /not a database/);
  assert.equal(core.call('getSettings').error, 'Database not initialized. Call initDatabase() first.');
});

test('text beyond ASCII crosses both ways intact, and a sale crosses as one record', async () => {
  const { core } = await openedCore();
  const address = '१२ एमजी रोड, ಬೆಂಗಳೂರು ₹ 🧾';
  assert.equal(core.call('setSetting', ['store_address', address]).ok, true);
  const row = core.call('getSettings').result.find((r) => r.key === 'store_address');
  assert.equal(row.value, address);

  const [product] = core.call('getAllProducts').result;
  const line = { ...product, product_id: product.id, product_name: product.name, quantity: 1, discount: 0 };
  const sale = core.call('createBill', [
    { lines: [line], paymentMode: 'UPI', customerName: 'Aśha', couponCode: 'X', couponDiscount: 1 },
  ]);
  assert.equal(sale.ok, true, sale.error);
  assert.equal(sale.save, true);
  assert.equal(sale.result.customer_name, 'Aśha');
  assert.equal(sale.result.coupon_discount, 1);
  assert.equal(sale.result.payment_mode, 'UPI');
  assert.deepEqual(core.call('createBill', [{ lines: [line], pointsRedeemd: 5 }]), {
    ok: false,
    error: 'The sale has no field named pointsRedeemd',
    save: false,
  });
});

// Replays batches on an image as a store does: pages written, then the size set.
function applyBatch(file, batch) {
  const view = new DataView(batch.buffer, batch.byteOffset, batch.byteLength);
  assert.equal(Buffer.from(batch.subarray(0, 4)).toString('latin1'), 'SVPB');
  const pageSize = view.getUint32(8, true);
  const dbPages = view.getUint32(12, true);
  const count = view.getUint32(16, true);
  const out = new Uint8Array(dbPages * pageSize);
  out.set(file.subarray(0, Math.min(file.length, out.length)));
  for (let i = 0; i < count; i += 1) {
    const at = 32 + i * (4 + pageSize);
    const pgno = view.getUint32(at, true);
    out.set(batch.subarray(at + 4, at + 4 + pageSize), (pgno - 1) * pageSize);
  }
  return { out, sequence: Number(view.getBigUint64(20, true)), count };
}

test('taken page batches rebuild the exported image and count up from one', async () => {
  const { core } = await openedCore();
  const first = core.takePages();
  assert.ok(first, 'a new database hands over its pages');
  let { out: replica, sequence } = applyBatch(new Uint8Array(0), first);
  assert.equal(sequence, 1);
  assert.equal(core.takePages(), null, 'nothing changed since');
  assert.equal(core.call('listUsers').ok, true);
  assert.equal(core.takePages(), null, 'a read changes nothing');
  for (let i = 0; i < 3; i += 1) {
    core.call('createUser', [`Clerk ${i}`, String(4000 + i), 'CASHIER']);
    const step = applyBatch(replica, core.takePages());
    replica = step.out;
    assert.equal(step.sequence, i + 2);
    assert.ok(step.count < replica.length / 4096, 'only the changed pages');
  }
  assert.deepEqual(Buffer.from(replica), Buffer.from(core.exportImage()));
});
