// What the product form edits, how its entries are read, and the checks that keep a product
// billable and reportable: the GST rates in force, HSN codes of a length the returns accept, and
// barcodes that scan and print in the format they are stored with.
import type { BarcodeDetection, NewProduct, Product, ProductChanges } from './productService';

/** The formats the form offers; a stored or detected "CODE39" is shown as an extra choice. */
export const FORM_BARCODE_FORMATS = ['CODE128', 'EAN-13', 'EAN-8', 'UPC-A'] as const;
/** GST rates in force, in per cent. */
export const GST_RATES = [0, 0.25, 3, 5, 12, 18, 28, 40] as const;
export const UNITS = ['PC', 'KG', 'G', 'L', 'ML', 'M', 'BOX', 'PAIR', 'DOZ'] as const;

/** Above this a unit price is asked about before it is saved. */
export const HIGH_PRICE = 1_000_000;

export const HSN_MESSAGE = 'HSN code must be 4, 6 or 8 digits, or left empty';
export const BARCODE_CHARS_MESSAGE = 'A barcode has up to 48 letters, digits, spaces or - . $ / + % characters';

export interface ProductFormState {
  name: string;
  barcode: string;
  barcodeFormat: string;
  category: string;
  supplierId: number | null;
  quickAdd: boolean;
  purchasePrice: string;
  mrp: string;
  sellingPrice: string;
  gstRate: number;
  hsnCode: string;
  uom: string;
  stock: string;
  reorderPoint: string;
  imageKey: string | null;
}

export const NEW_PRODUCT_FORM: ProductFormState = {
  name: '',
  barcode: '',
  barcodeFormat: 'CODE128',
  category: 'General',
  supplierId: null,
  quickAdd: false,
  purchasePrice: '0',
  mrp: '0',
  sellingPrice: '0',
  gstRate: 0,
  hsnCode: '',
  uom: 'PC',
  stock: '0',
  reorderPoint: '5',
  imageKey: null,
};

export function formOfProduct(p: Product): ProductFormState {
  return {
    name: p.name ?? '',
    barcode: p.barcode ?? '',
    barcodeFormat: p.barcode_format || 'CODE128',
    category: p.category ?? '',
    supplierId: p.supplier_id ?? null,
    quickAdd: Number(p.is_quick_add) === 1,
    purchasePrice: String(p.purchase_price ?? 0),
    mrp: String(p.mrp ?? 0),
    sellingPrice: String(p.selling_price ?? 0),
    gstRate: Number(p.gst_rate ?? 0),
    hsnCode: p.hsn_code ?? '',
    uom: p.uom || 'PC',
    stock: String(p.stock_quantity ?? 0),
    reorderPoint: String(p.reorder_point ?? 5),
    imageKey: p.image_key || null,
  };
}

/** A number field's entry as a decimal number; empty or unreadable counts as 0. */
export function readNumber(text: string): number {
  const n = Number.parseFloat(text.trim());
  return Number.isFinite(n) ? n : 0;
}

/** The list's choices, with the current value added at the end when the list lacks it. */
export function choicesWith<T>(list: readonly T[], current: T): T[] {
  return list.includes(current) ? [...list] : [...list, current];
}

/** Empty, or 4, 6 or 8 digits (white space at the ends is ignored). */
export function hsnProblem(text: string): string | null {
  const code = text.trim();
  return code === '' || /^(\d{4}|\d{6}|\d{8})$/.test(code) ? null : HSN_MESSAGE;
}

/**
 * Whether a classified code can be printed in a format: the GS1 formats need their own digits and
 * check digit; Code 128 and Code 39 take any code of the catalogue's character set.
 */
export function barcodeProblem(detection: BarcodeDetection, format: string): string | null {
  if (detection.value === '') return null;
  if (!detection.valid) return BARCODE_CHARS_MESSAGE;
  if (format === 'CODE128' || format === 'CODE39') return null;
  return detection.format === format ? null : `${detection.value} is not a valid ${format} code`;
}

export const duplicateBarcodeMessage = (code: string, name: string) => `Barcode ${code} is already used by ${name}`;

/** The fields the form edits, as `updateProduct` writes them; the picture has its own editor. */
export function changesOfForm(form: ProductFormState, barcode: string): ProductChanges {
  return {
    name: form.name.trim(),
    barcode,
    barcode_format: form.barcodeFormat,
    category: form.category.trim(),
    supplier_id: form.supplierId,
    is_quick_add: form.quickAdd ? 1 : 0,
    purchase_price: readNumber(form.purchasePrice),
    mrp: readNumber(form.mrp),
    selling_price: readNumber(form.sellingPrice),
    gst_rate: form.gstRate,
    hsn_code: form.hsnCode.trim(),
    uom: form.uom,
    stock_quantity: readNumber(form.stock),
    reorder_point: readNumber(form.reorderPoint),
  };
}

/** A new product: the form's fields and the defaults of the fields it does not show. */
export function newProductOfForm(form: ProductFormState, barcode: string): NewProduct {
  const c = changesOfForm(form, barcode);
  return {
    barcode,
    barcode_format: form.barcodeFormat,
    name: c.name ?? '',
    short_name: '',
    category: c.category ?? '',
    sub_category: 'Miscellaneous',
    purchase_price: c.purchase_price ?? 0,
    mrp: c.mrp ?? 0,
    selling_price: c.selling_price ?? 0,
    stock_quantity: c.stock_quantity ?? 0,
    reorder_point: c.reorder_point ?? 0,
    uom: form.uom,
    hsn_code: c.hsn_code ?? '',
    gst_rate: form.gstRate,
    company: '',
    brand: '',
    is_quick_add: form.quickAdd ? 1 : 0,
    supplier_id: form.supplierId,
    image_key: form.imageKey,
  };
}
