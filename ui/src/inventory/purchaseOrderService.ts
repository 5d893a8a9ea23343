// Purchase orders to suppliers and the goods receipts against them.
import { callCore } from '../data/core';

/** "DRAFT" from creation until every line has arrived in full, then "RECEIVED". */
export type PurchaseOrderStatus = 'DRAFT' | 'RECEIVED';

/** A `purchase_orders` row with its supplier's name, as `getPurchaseOrders` returns it. */
export interface PurchaseOrder {
  id: number;
  supplier_id: number;
  status: PurchaseOrderStatus;
  /** The sum of quantity × unit price of the lines when the order was made. */
  total_amount: number;
  expected_date: string | null;
  created_at: string;
  /** Null only when the supplier's row is gone. */
  supplier_name: string | null;
}

/** One line of a new order: a whole quantity of at least 1 and a unit price of at least 0. */
export interface NewPurchaseOrderItem {
  product_id: number;
  quantity: number;
  purchase_price: number;
}

export interface NewPurchaseOrder {
  supplier_id: number;
  items: NewPurchaseOrderItem[];
}

/** A `po_items` row with the product's name, as `getPurchaseOrderItems` returns it. */
export interface PurchaseOrderItem {
  id: number;
  po_id: number;
  product_id: number;
  quantity: number;
  purchase_price: number;
  received_quantity: number;
  created_at: string;
  /** Null when the product has been deleted since. */
  product_name: string | null;
}

/** One line of a goods receipt: `received` is a whole number of at least 0. */
export interface ReceiptLine {
  /** The `po_items` row. */
  id: number;
  received: number;
  product_id: number;
  /** The price paid, which becomes the product's cost; the order's price when absent. */
  purchase_price?: number;
}

/** How an order is shown: id 1 is "#PO-1001". */
export const purchaseOrderNumber = (id: number) => `#PO-${1000 + id}`;

export const getPurchaseOrders = () => callCore('getPurchaseOrders');
/** The order and its lines are written together, or nothing is. */
export const createPurchaseOrder = (order: NewPurchaseOrder) => callCore('createPurchaseOrder', order);
export const setPurchaseOrderStatus = (id: number, status: PurchaseOrderStatus) =>
  callCore('setPurchaseOrderStatus', id, status);
export const getPurchaseOrderItems = (orderId: number) => callCore('getPurchaseOrderItems', orderId);
/**
 * Receives every line in one transaction, the order's "RECEIVED" status included; a negative or
 * fractional quantity is refused with nothing received.
 */
export const receivePurchaseOrder = (orderId: number, lines: ReceiptLine[]) =>
  callCore('receivePurchaseOrder', orderId, lines);
