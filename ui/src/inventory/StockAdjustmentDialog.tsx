// Moving stock with a record of why: the preview shows where the count lands before anything is
// written, and a removal below zero cannot be saved.
import { useState, type FormEvent } from 'react';
import { X } from 'lucide-react';
import { Modal } from '../shared/Modal';
import { errorText, showToast } from '../shared/toast';
import { adjustStock, STOCK_ADJUSTMENT_REASONS, type Product, type StockAdjustmentReason } from './productService';

interface Props {
  product: Pick<Product, 'id' | 'name' | 'stock_quantity' | 'reorder_point' | 'uom'>;
  onClose(): void;
  onSaved(): void;
}

/** The entry as a whole number of units, the fraction cut off; anything unreadable is 0. */
export function quantityChange(entry: string): number {
  const n = Number.parseFloat(entry);
  return Number.isFinite(n) ? Math.trunc(n) || 0 : 0;
}

/** The preview's colour: below zero, at or below the reorder point, or fine. */
export function afterTone(after: number, reorderPoint: number): 'below-zero' | 'low' | 'ok' {
  if (after < 0) return 'below-zero';
  return after <= reorderPoint ? 'low' : 'ok';
}

export function StockAdjustmentDialog({ product, onClose, onSaved }: Props) {
  const [entry, setEntry] = useState('');
  const [reason, setReason] = useState<StockAdjustmentReason>('Stock In');
  const [saving, setSaving] = useState(false);
  const change = quantityChange(entry);
  const stock = Number(product.stock_quantity) || 0;
  const after = stock + change;
  const belowZero = after < 0;
  const tone = afterTone(after, Number(product.reorder_point ?? 5));

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (saving) return;
    if (change === 0) {
      showToast('Quantity change cannot be zero', 'error');
      return;
    }
    if (belowZero) return;
    setSaving(true);
    try {
      await adjustStock({ product_id: product.id, quantity_change: change, reason });
      showToast('Stock adjusted successfully', 'success');
      onSaved();
    } catch (err) {
      showToast(errorText(err) || 'Adjustment failed', 'error');
      setSaving(false);
    }
  };

  return (
    <Modal
      onClose={onClose}
      labelledBy="stock-adjust-title"
      className="modal stock-adjust-dialog"
      onSubmit={(e) => void save(e)}
    >
      <div className="inventory-dialog-head">
        <h2 id="stock-adjust-title">Stock Adjustment</h2>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={18} />
        </button>
      </div>
      <div className="stock-adjust-summary">
        <strong>{product.name}</strong>
        <div>
          Current stock:{' '}
          <span data-testid="current-stock">
            {stock} {product.uom}
          </span>
        </div>
        <div>
          After adjustment:{' '}
          <span className={`stock-after ${tone}`} data-testid="after-stock">
            {after} {product.uom}
          </span>
        </div>
      </div>
      <label className="form-field">
        <span>
          Quantity Change <small>(+ add / − remove)</small>
        </span>
        <input
          type="number"
          step={1}
          autoFocus
          value={entry}
          placeholder="e.g. +10 or -3"
          className={belowZero ? 'input-error' : undefined}
          aria-invalid={belowZero}
          onChange={(e) => setEntry(e.target.value)}
        />
      </label>
      {belowZero && (
        <p className="field-error" role="alert">
          Cannot reduce below zero. Max removal: {stock}.
        </p>
      )}
      <label className="form-field">
        <span>Reason for Adjustment</span>
        <select value={reason} onChange={(e) => setReason(e.target.value as StockAdjustmentReason)}>
          {STOCK_ADJUSTMENT_REASONS.map((r) => (
            <option key={r} value={r}>
              {r}
            </option>
          ))}
        </select>
      </label>
      <div className="inventory-dialog-actions">
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          Cancel
        </button>
        <button type="submit" className="btn btn-primary" disabled={saving || change === 0 || belowZero}>
          Save Adjustment
        </button>
      </div>
    </Modal>
  );
}
