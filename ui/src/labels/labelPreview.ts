// What the preview shows for the product form's current values.
export interface PreviewProduct {
  name: string;
  barcode?: string | null;
  category?: string | null;
  selling_price?: number | null;
  selling_price_1?: number | null;
  mrp?: number | null;
}

const positive = (v: number | null | undefined): number | null =>
  typeof v === 'number' && Number.isFinite(v) && v !== 0 ? v : null;

/** The selling price, else the first alternative price, else 0. */
export function previewPrice(p: PreviewProduct): number {
  return positive(p.selling_price) ?? positive(p.selling_price_1) ?? 0;
}

export function previewMrp(p: PreviewProduct): number {
  return typeof p.mrp === 'number' && Number.isFinite(p.mrp) ? p.mrp : 0;
}

export const PREVIEW_QTY_MAX = 999;

/** The quantity field's label count: 1 to 999; below 1 or unreadable counts as 1. */
export function previewQuantity(text: string): number {
  const n = Number.parseInt(text, 10);
  return Number.isFinite(n) ? Math.min(PREVIEW_QTY_MAX, Math.max(1, n)) : 1;
}

/** A typed quantity above the field's range becomes its top, so the field shows what is queued. */
export function capQuantityText(text: string): string {
  return Number.parseInt(text, 10) > PREVIEW_QTY_MAX ? String(PREVIEW_QTY_MAX) : text;
}
