// Compiled, never run: the table of operations makes a wrong call to the core a compile error.
// Each `@ts-expect-error` line must fail to compile, or the type check of the test run fails.
import { describe, expectTypeOf, it } from 'vitest';
import type { callCore } from '../src/data/core';
import type { Bill, NewSale } from '../src/sales/billService';
import type { Product } from '../src/inventory/productService';
import type { Supplier } from '../src/inventory/supplierService';

declare const call: typeof callCore;
declare const sale: NewSale;
declare const supplierRow: Supplier;

describe('callCore', () => {
  it('takes a name of the table with its arguments and answers its result type', () => {
    expectTypeOf(call('getBillById', 7)).resolves.toEqualTypeOf<Bill | null>();
    expectTypeOf(call('getAllProducts')).resolves.toEqualTypeOf<Product[]>();
    expectTypeOf(call('getAllProducts', 50)).resolves.toEqualTypeOf<Product[]>();
    expectTypeOf(call('createBill', sale)).resolves.toEqualTypeOf<Bill>();
    expectTypeOf(call('listOperations')).resolves.toEqualTypeOf<string[]>();
  });

  it('refuses a name the table does not have', () => {
    // @ts-expect-error: no such operation
    void call('noSuchOperation');
    // @ts-expect-error: names are exact, case included
    void call('getbillbyid', 7);
  });

  it('refuses a missing, a surplus or a mistyped argument', () => {
    // @ts-expect-error: the bill id is missing
    void call('getBillById');
    // @ts-expect-error: one argument too many
    void call('getBillById', 7, 8);
    // @ts-expect-error: an id is a number, not text
    void call('getBillById', '7');
    // @ts-expect-error: a role the core does not have
    void call('createUser', 'Asha', '1234', 'MANAGER');
  });

  it('takes a sale as one record, so amounts cannot trade places unseen', () => {
    // @ts-expect-error: positional values are no sale record
    void call('createBill', sale.lines, null, '', 0, 'CASH', 0);
    // @ts-expect-error: a misspelt field is refused
    void call('createBill', { ...sale, pointsRedeemd: 40 });
    // @ts-expect-error: the amount must be a number
    void call('createBill', { ...sale, couponDiscount: '10' });
    // @ts-expect-error: the lines are required
    void call('createBill', {
      salesmanId: null,
      salesmanName: '',
      commissionPct: 0,
      paymentMode: 'CASH',
      cashReceived: 0,
    });
  });

  it('types the stock room: reasons, statuses and a supplier row sent back by the edit form', () => {
    void call('adjustStock', { product_id: 1, quantity_change: -3, reason: 'Theft / Loss' });
    // @ts-expect-error: not one of the adjustment reasons
    void call('adjustStock', { product_id: 1, quantity_change: -3, reason: 'Lost' });
    // The edit form saves the row it was given, GSTIN fall-back included.
    void call('updateSupplier', supplierRow.id, supplierRow);
    // @ts-expect-error: an order is DRAFT or RECEIVED only
    void call('setPurchaseOrderStatus', 1, 'CANCELLED');
    // @ts-expect-error: a receipt line needs the quantity received
    void call('receivePurchaseOrder', 1, [{ id: 1, product_id: 2 }]);
  });
});
