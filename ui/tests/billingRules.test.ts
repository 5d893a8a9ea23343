import { describe, expect, it } from 'vitest';
import {
  addRefusal,
  categoryAccent,
  maskPhone,
  needsApproval,
  pickOnEnter,
  readQuantity,
  redeemablePoints,
  salesmanLabel,
  stockBadge,
} from '../src/sales/billing/billingRules';
import type { CartLine } from '../src/sales/cartStore';

const line = (product_id: number, quantity: number): CartLine => ({
  product_id,
  product_name: `P${product_id}`,
  barcode: '',
  barcode_format: 'CODE128',
  image_key: null,
  quantity,
  mrp: 10,
  selling_price: 10,
  purchase_price: 5,
  discount: 0,
  gst_rate: 5,
  stock_quantity: 3,
});

describe('till rules', () => {
  it.each([
    ['', ''],
    ['1234', '1234'],
    ['98765', 'X8765'],
    ['9988776655', 'XXXXXX6655'],
  ])('masks the phone %j as %j', (phone, masked) => {
    expect(maskPhone(phone)).toBe(masked);
  });

  it('labels a salesman with the masked phone, or the name alone', () => {
    expect(salesmanLabel({ name: 'Arjun', phone: '9988776655' })).toBe('Arjun - XXXXXX6655');
    expect(salesmanLabel({ name: 'Arjun', phone: '' })).toBe('Arjun');
    expect(salesmanLabel({ name: 'Arjun', phone: null })).toBe('Arjun');
  });

  it.each([
    [0, 5, 'Out of Stock', true, 'Out of stock'],
    [-2, 5, 'Out of Stock', true, 'Out of stock'],
    [5, 5, 'Low: 5', false, 'Tea — Stock: 5'],
    [5, 0, 'Low: 5', false, 'Tea — Stock: 5'],
    [6, 0, '6 left', false, 'Tea — Stock: 6'],
    [9, 10, 'Low: 9', false, 'Tea — Stock: 9'],
  ])('stock %d with reorder point %d reads %j', (stock, reorder, label, disabled, title) => {
    expect(stockBadge({ name: 'Tea', stock_quantity: stock, reorder_point: reorder })).toMatchObject({
      label,
      disabled,
      title,
    });
  });

  it('colours known categories and leaves others to the theme', () => {
    expect(categoryAccent('Dairy')).toBe('#6366f1');
    expect(categoryAccent('Apparel')).toBeNull();
    expect(categoryAccent('toString')).toBeNull();
  });

  it('refuses a product out of stock, or one whose line has reached its stock', () => {
    const cart = [line(1, 3), line(2, 1)];
    expect(addRefusal({ id: 9, name: 'Soap', stock_quantity: 0 }, cart)).toBe('⚠️ Soap is completely out of stock!');
    expect(addRefusal({ id: 1, name: 'P1', stock_quantity: 3 }, cart)).toBe(
      '⚠️ Cannot add more. Only 3 units available.',
    );
    expect(addRefusal({ id: 2, name: 'P2', stock_quantity: 3 }, cart)).toBeNull();
    expect(addRefusal({ id: 3, name: 'P3', stock_quantity: 1 }, cart)).toBeNull();
  });

  it('Enter picks the exact code, else the only result, else nothing', () => {
    const a = { barcode: '123', name: 'A' };
    const b = { barcode: '1234', name: 'B' };
    expect(pickOnEnter(' 1234 ', [a, b])).toBe(b);
    expect(pickOnEnter('12', [a, b])).toBeNull();
    expect(pickOnEnter('tea', [a])).toBe(a);
    expect(pickOnEnter('   ', [a])).toBeNull();
  });

  it.each([
    [99, 500, 1000, { ok: false, message: 'Minimum 100 points required to redeem' }],
    [500, 500, 1924, { ok: true, points: 500 }],
    [500, 300, 1924, { ok: true, points: 300 }],
    [500, 500, 401, { ok: true, points: 200 }],
    [150, 500, 1, { ok: false, message: 'Invalid redemption amount or net total too low' }],
    [150, 0, 1000, { ok: false, message: 'Invalid redemption amount or net total too low' }],
  ])('balance %d, customer points %d, net %d', (balance, customerPoints, net, answer) => {
    expect(redeemablePoints(balance, customerPoints, net)).toEqual(answer);
  });

  it.each([
    ['CASHIER', 100, 90, 'price', true],
    ['CASHIER', 100, 110, 'price', false],
    ['CASHIER', 0, 5, 'discount', true],
    ['CASHIER', 5, 0, 'discount', false],
    ['ADMIN', 100, 1, 'price', false],
    ['SUPERADMIN', 0, 50, 'discount', false],
    [undefined, 100, 90, 'price', true],
  ] as const)('%s changing %d to %d (%s) needs approval: %s', (role, current, next, kind, needed) => {
    expect(needsApproval(role, current, next, kind)).toBe(needed);
  });

  it.each([
    ['2', 5, 2],
    ['9', 5, 5],
    ['', 5, 1],
    ['abc', 5, 1],
    ['2.7', 5, 2],
  ])('quantity %j with stock %d reads %d', (text, stock, quantity) => {
    expect(readQuantity(text, stock)).toBe(quantity);
  });
});
