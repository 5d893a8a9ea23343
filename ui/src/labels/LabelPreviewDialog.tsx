// The label of the product being edited, as it will print, with printing now or queueing.
import { useState } from 'react';
import { Printer, X } from 'lucide-react';
import { useSettingsStore } from '../data/settingsStore';
import { useCurrency } from '../shared/currency';
import { Modal } from '../shared/Modal';
import { printLabel } from './labelDocument';
import { labelJobQueue, type LabelJob } from './labelJobs';
import {
  capQuantityText,
  PREVIEW_QTY_MAX,
  previewMrp,
  previewPrice,
  previewQuantity,
  type PreviewProduct,
} from './labelPreview';
import { labelLook } from './labelSettings';
import './labels.css';

interface Props {
  product: PreviewProduct;
  format: string;
  onClose(): void;
}

export function LabelPreviewDialog({ product, format, onClose }: Props) {
  const { format: formatAmount } = useCurrency();
  const get = useSettingsStore((s) => s.get);
  useSettingsStore((s) => s.settings); // redraw when a setting changes
  const look = labelLook(get);
  const [qtyText, setQtyText] = useState('1');
  const quantity = previewQuantity(qtyText);
  const price = previewPrice(product);
  const mrp = previewMrp(product);
  const barcode = product.barcode ?? '';
  const category = product.category ?? '';

  const printNow = () => {
    printLabel({ name: product.name, barcode, selling_price: price, mrp, category }, format);
  };

  const addToQueue = () => {
    const job: LabelJob = { productId: barcode, name: product.name, barcode, format, quantity };
    if (price !== 0) job.selling_price = price;
    if (mrp !== 0) job.mrp = mrp;
    labelJobQueue.enqueue(job);
    onClose();
  };

  return (
    <Modal onClose={onClose} labelledBy="label-preview-title" className="modal label-preview-dialog">
      <header className="label-dialog-head">
        <h3 id="label-preview-title">Label Preview</h3>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={18} aria-hidden="true" />
        </button>
      </header>

      <div className="label-card" data-testid="label-card">
        <div className="label-card-store">{look.storeName}</div>
        <div className="label-card-name">{product.name}</div>
        {look.showCategory && category !== '' && <div className="label-card-category">{category}</div>}
        <div className="label-card-bars" aria-hidden="true" />
        <div className="label-card-code">{barcode}</div>
        {look.showPrice && (
          <div className="label-card-price">
            {formatAmount(price)}
            {look.showMrp && mrp > price && <s className="label-card-mrp">{formatAmount(mrp)}</s>}
          </div>
        )}
      </div>
      <p className="label-dialog-size">
        {get('label_width')}mm × {get('label_height')}mm · {format}
      </p>

      <label className="label-qty">
        Qty:
        <input
          type="number"
          min={1}
          max={PREVIEW_QTY_MAX}
          value={qtyText}
          onChange={(e) => setQtyText(capQuantityText(e.target.value))}
        />
      </label>

      <footer className="label-dialog-actions">
        <button type="button" className="btn btn-secondary" onClick={printNow}>
          <Printer size={16} aria-hidden="true" /> Print Now
        </button>
        <button type="button" className="btn btn-primary" onClick={addToQueue}>
          {quantity > 1 ? `Add ${quantity}x to Queue` : 'Add to Queue'}
        </button>
      </footer>
    </Modal>
  );
}
