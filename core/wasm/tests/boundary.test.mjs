import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadCore } from './load-core.mjs';

async function openedCore() {
  const core = await loadCore();
  const pins = core.call('makeInitialPins', ['1111', '2222', '3333']);
  assert.equal(pins.ok, true);
  const opened = core.openNew(true, pins.result);
  assert.deepEqual(opened, { ok: true, save: true });
  return { core, pins: pins.result };
}

test('the boundary speaks version 1 and refuses unknown operations by name', async () => {
  const core = await loadCore();
  assert.equal(core.apiVersion(), 1);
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
