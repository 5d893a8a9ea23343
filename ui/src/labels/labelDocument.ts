// One shelf label as a printable HTML document, and printing it.
import { settingsStore } from '../data/settingsStore';
import { formatAmount } from '../shared/currency';
import { escapeHtml, printHtml } from '../platform/print';
import { renderBarcodeImage } from './barcodeImage';
import { labelLook, type LabelLook } from './labelSettings';

export interface LabelRecord {
  name: string;
  barcode: string;
  selling_price?: number | null;
  mrp?: number | null;
  category?: string | null;
}

export interface LabelContent {
  look: LabelLook;
  name: string;
  barcode: string;
  category: string;
  price: number;
  mrp: number;
  /** PNG data address of the bars; null when the value could not be encoded. */
  image: string | null;
}

function amount(value: number | null | undefined): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

export function buildLabelDocument(
  label: LabelContent,
  format: (n: number) => string = (n) => formatAmount(n),
): string {
  const { look } = label;
  const category =
    look.showCategory && label.category !== ''
      ? `<div style="font-size:7px;color:#666;">${escapeHtml(label.category)}</div>`
      : '';
  const bars =
    label.image !== null
      ? `<img src="${escapeHtml(label.image)}" alt="" style="max-width:90%;height:20px;" />`
      : '<div style="font-size:7px;color:#999;">barcode unavailable</div>';
  const mrp =
    look.showMrp && label.mrp > label.price
      ? `<span style="font-size:7px;color:#666;text-decoration:line-through;margin-left:4px;">${escapeHtml(format(label.mrp))}</span>`
      : '';
  const price = look.showPrice
    ? `<div style="font-size:10px;font-weight:bold;">${escapeHtml(format(label.price))}${mrp}</div>`
    : '';
  return [
    '<!DOCTYPE html><html><head><meta charset="utf-8" /><title>Label</title><style>',
    `@page { margin: 0; size: ${look.width}mm ${look.height}mm; }`,
    `body { width: ${look.width}mm; height: ${look.height}mm; margin: 0; padding: 2mm; box-sizing: border-box;`,
    ' display: flex; flex-direction: column; align-items: center; justify-content: center; text-align: center;',
    ' color: #000; background: #fff; font-family: "Courier New", Courier, monospace; }',
    '</style></head><body>',
    `<div style="font-size:8px;font-weight:bold;">${escapeHtml(look.storeName)}</div>`,
    `<div style="font-size:10px;font-weight:bold;line-height:1.2;">${escapeHtml(label.name)}</div>`,
    category,
    bars,
    `<div style="font-size:7px;letter-spacing:0.1em;">${escapeHtml(label.barcode)}</div>`,
    price,
    '</body></html>',
  ].join('');
}

/** Builds the label from the current settings and hands it to the print path. */
export function printLabel(label: LabelRecord, format = 'CODE128'): void {
  const barcode = label.barcode ?? '';
  const html = buildLabelDocument({
    look: labelLook(settingsStore.get),
    name: label.name ?? '',
    barcode,
    category: label.category ?? '',
    price: amount(label.selling_price),
    mrp: amount(label.mrp),
    image: renderBarcodeImage(barcode, format),
  });
  printHtml(html);
}
