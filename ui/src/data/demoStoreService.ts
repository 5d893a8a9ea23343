// Whole-shop data operations: a generated demo store, and removing the business data.
import { callCore } from './core';

/** Rows the generator wrote, and the seed that repeats the same store. */
export interface DemoStoreCounts {
  suppliers: number;
  products: number;
  salesmen: number;
  customers: number;
  bills: number;
  billItems: number;
  voidedBills: number;
  expenses: number;
  seed: number;
}

export const generateDemoStore = (seed?: number) => callCore('generateDemoStore', seed === undefined ? {} : { seed });
/** With `withAuditTrail` (the factory reset) the audit trail goes too; otherwise it stays. */
export const wipeBusinessData = (withAuditTrail?: boolean) => callCore('wipeBusinessData', withAuditTrail);
