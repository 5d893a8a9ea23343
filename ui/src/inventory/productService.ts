import { callCore } from '../data/core';
import { recordsOf } from '../data/coreTable';

export type BarcodeFormat = 'CODE128' | 'EAN-13' | 'EAN-8' | 'UPC-A' | 'CODE39';

/**
 * A `products` row as the core returns it. Columns with a default, which the inventory form always
 * writes, are typed as present; `barcode`, `supplier_id` and `image_key` may be missing.
 */
export interface Product {
  id: number;
  barcode: string | null;
  barcode_format: string;
  name: string;
  short_name: string;
  category: string;
  sub_category: string;
  purchase_price: number;
  mrp: number;
  selling_price: number;
  selling_price_1: number;
  selling_price_2: number;
  selling_price_3: number;
  stock_quantity: number;
  reorder_point: number;
  uom: string;
  hsn_code: string;
  gst_rate: number;
  company: string;
  brand: string;
  is_quick_add: number;
  supplier_id: number | null;
  image_key: string | null;
  created_at: string;
  updated_at: string;
}

/** What `addProduct` inserts; the inventory form always sends every field. */
export interface NewProduct {
  barcode?: string | null;
  barcode_format?: string | null;
  name: string;
  short_name: string;
  category: string;
  sub_category: string;
  purchase_price: number;
  mrp: number;
  selling_price: number;
  stock_quantity: number;
  reorder_point: number;
  uom: string;
  hsn_code: string;
  gst_rate: number;
  company: string;
  brand: string;
  is_quick_add: number | boolean;
  supplier_id?: number | null;
  image_key?: string | null;
}

/** Fields `updateProduct` writes; other keys of a record are ignored by the core. */
export type ProductChanges = Partial<Omit<NewProduct, 'is_quick_add'>> & { is_quick_add?: number | boolean } & Partial<
    Pick<Product, 'id' | 'created_at' | 'updated_at'>
  >;

/** The reasons a stock adjustment may give; any of them goes with an increase or a decrease. */
export const STOCK_ADJUSTMENT_REASONS = ['Stock In', 'Return', 'Damage', 'Theft / Loss', 'Audit Discrepancy'] as const;
export type StockAdjustmentReason = (typeof STOCK_ADJUSTMENT_REASONS)[number];

/** What `adjustStock` records: a signed whole number of units (a fraction is cut off), never 0. */
export interface StockAdjustment {
  product_id: number;
  quantity_change: number;
  reason: StockAdjustmentReason;
}

export interface BarcodeDetection {
  valid: boolean;
  format: BarcodeFormat | null;
  value: string;
}

/** Every product by name; with a limit, only the first ones. */
export const getAllProducts = (limit?: number) =>
  limit === undefined ? callCore('getAllProducts') : callCore('getAllProducts', limit);
export const searchProducts = (text: string) => callCore('searchProducts', text);
export const addProduct = (product: NewProduct) => callCore('addProduct', product);
export const updateProduct = (id: number, changes: ProductChanges) => callCore('updateProduct', id, changes);
export const deleteProduct = (id: number) => callCore('deleteProduct', id);
/** Stock from 0 up to the reorder point, lowest first; only the first `limit` when given. */
export const getLowStockProducts = (limit?: number) =>
  limit === undefined ? callCore('getLowStockProducts') : callCore('getLowStockProducts', limit);
export const getProductCategories = () => callCore('getProductCategories');
export const getQuickAddProducts = () => callCore('getQuickAddProducts');
export const getProductByBarcode = (barcode: string) => callCore('getProductByBarcode', barcode);
export const getProductById = (id: number) => callCore('getProductById', id);

/** The columns of a product the inventory list shows and filters on. */
export type InventoryRow = Pick<
  Product,
  | 'id'
  | 'name'
  | 'brand'
  | 'barcode'
  | 'barcode_format'
  | 'category'
  | 'selling_price'
  | 'purchase_price'
  | 'stock_quantity'
  | 'reorder_point'
  | 'uom'
  | 'image_key'
>;

/** Every product's list columns, by name. */
export async function getInventoryRows(): Promise<InventoryRow[]> {
  return recordsOf<InventoryRow>(await callCore('getInventoryList'));
}

export const detectBarcodeFormat = (text: string) => callCore('detectBarcodeFormat', text);
export const hasValidCheckDigit = (code: string, firstWeight: 1 | 3) =>
  callCore('hasValidCheckDigit', code, firstWeight);
export const computeCheckDigit = (digits: string, length: number, firstWeight: 1 | 3) =>
  callCore('computeCheckDigit', digits, length, firstWeight);
/** A random code of the format that no product carries yet. */
export const generateBarcode = (format: BarcodeFormat) => callCore('generateBarcode', format);
export const makeInternalBarcode = (productId: number) => callCore('makeInternalBarcode', productId);

/** Fails with the refusal's text, such as "Insufficient stock. Current: 3, Requested reduction: 4.". */
export const adjustStock = (adjustment: StockAdjustment) => callCore('adjustStock', adjustment);
/** Products in stock that sold nothing in the last 30 local days (voided bills count as sales). */
export const getUnsoldInStockProducts = () => callCore('getUnsoldInStockProducts');
