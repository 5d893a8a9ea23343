// What the preview shows for the product form's current values.
export interface PreviewProduct {
  name: string;
  barcode?: string | null;
  category?: string | null;
  selling_price?: number | null;
  selling_price_1?: number | null;
  mrp?: number | null;
}

const positive = (v: number | null | undefined): number | null => (typeof v === 'number' && Number.isFinite(v) && v !== 0 ? v : null);

/** The selling price, else the first alternative price, else 0. */
export function previewPrice(p: PreviewProduct): number {
  return positive(p.selling_price) ?? positive(p.selling_price_1) ?? 0;
}

export function previewMrp(p: PreviewProduct): number {
  return typeof p.mrp === 'number' && Number.isFinite(p.mrp) ? p.mrp : 0;
}
