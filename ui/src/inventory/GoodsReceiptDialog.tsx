// A goods receipt against an order: what arrived now and at what price. Received products go to
// the bulk label queue so their shelf labels can be printed straight away.
import { useState } from 'react';
import { CheckCircle, PackageCheck, X } from 'lucide-react';
import { useNavigate } from 'react-router';
import { labelSettingsStore } from '../labels/labelSettingsStore';
import { Modal } from '../shared/Modal';
import { errorText, showToast } from '../shared/toast';
import { getProductById, type Product } from './productService';
import {
  purchaseOrderNumber,
  receivePurchaseOrder,
  type PurchaseOrderItem,
  type ReceiptLine,
} from './purchaseOrderService';

interface Props {
  orderId: number;
  /** The order's lines, read before the dialog opens. */
  items: PurchaseOrderItem[];
  onClose(): void;
  /** After a receipt that queued no labels: the order list should be read again. */
  onReceived(): void;
}

interface Entry {
  price: string;
  now: string;
}

/** The "Now Receiving" number: a whole number as typed; unreadable counts as 0. */
export function receivingOf(text: string): number {
  const n = Number.parseInt(text, 10);
  return Number.isFinite(n) ? n : 0;
}

/** The price typed, or undefined when unreadable (the order's own price then applies). */
export function unitPriceOf(text: string): number | undefined {
  if (text.trim() === '') return undefined;
  const n = Number(text);
  return Number.isFinite(n) ? n : undefined;
}

// po_items carry only the product's id and name; its barcode and prices come from the catalogue.
const productOf = (item: PurchaseOrderItem): Promise<Product | null> => getProductById(item.product_id);

async function queueLabels(received: Array<{ item: PurchaseOrderItem; count: number }>): Promise<string[]> {
  const missed: string[] = [];
  for (const { item, count } of received) {
    const product = await productOf(item).catch((err: unknown) => {
      console.error('[purchases] Reading the received product failed:', err);
      return null;
    });
    if (!product) {
      missed.push(item.product_name ?? `#${item.product_id}`);
      continue;
    }
    labelSettingsStore.addItemToQueue({
      productId: product.id,
      name: product.name,
      barcode: product.barcode,
      sku: product.short_name,
      quantity: count,
      selling_price: product.selling_price,
      mrp: product.mrp,
    });
  }
  return missed;
}

export function GoodsReceiptDialog({ orderId, items, onClose, onReceived }: Props) {
  const navigate = useNavigate();
  const [entries, setEntries] = useState<Entry[]>(() =>
    items.map((i) => ({
      price: String(i.purchase_price ?? 0),
      now: String(Math.max(0, i.quantity - i.received_quantity)),
    })),
  );
  const [busy, setBusy] = useState(false);

  const change = (index: number, patch: Partial<Entry>) =>
    setEntries((es) => es.map((e, i) => (i === index ? { ...e, ...patch } : e)));

  // A negative number would take stock away without any trace of why; it is refused here as well as in the core.
  const negativeCount = entries.map((e) => receivingOf(e.now) < 0);
  const negativePrice = entries.map((e) => (unitPriceOf(e.price) ?? 0) < 0);
  const refused = negativeCount.some(Boolean) || negativePrice.some(Boolean);

  const approve = async () => {
    if (busy || refused) return;
    const lines: ReceiptLine[] = items.map((item, i) => {
      const line: ReceiptLine = { id: item.id, received: receivingOf(entries[i].now), product_id: item.product_id };
      const price = unitPriceOf(entries[i].price);
      if (price !== undefined) line.purchase_price = price;
      return line;
    });
    setBusy(true);
    try {
      await receivePurchaseOrder(orderId, lines);
    } catch (err) {
      console.error('[purchases] The goods receipt failed:', err);
      showToast(errorText(err) || 'Failed to receive items', 'error');
      setBusy(false);
      return;
    }
    const received = items.flatMap((item, i) => (lines[i].received > 0 ? [{ item, count: lines[i].received }] : []));
    // The stock is in by now; a label that cannot be queued is reported, never the receipt as failed.
    const missed = await queueLabels(received);
    showToast('Inventory updated successfully', 'success');
    if (missed.length > 0) showToast(`No labels queued for ${missed.join(', ')}`, 'error');
    if (received.length > 0) {
      onClose();
      void navigate('/labels');
    } else {
      onReceived();
    }
  };

  return (
    <Modal onClose={onClose} labelledBy="grn-title" className="modal purchasing-dialog purchasing-dialog-wide">
      <div className="purchasing-dialog-head">
        <div>
          <h2 id="grn-title">
            <PackageCheck size={18} aria-hidden="true" /> GOODS RECEIVED NOTE
          </h2>
          <p className="panel-caption">Order {purchaseOrderNumber(orderId)}</p>
        </div>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={18} />
        </button>
      </div>
      <div className="table-panel">
        <table className="data-table">
          <thead>
            <tr>
              <th>Product</th>
              <th>Unit Price</th>
              <th className="num">Ordered</th>
              <th className="num">Received</th>
              <th>Now Receiving</th>
            </tr>
          </thead>
          <tbody>
            {items.map((item, i) => {
              const name = item.product_name ?? `Product #${item.product_id}`;
              const countError = `grn-now-error-${item.id}`;
              const priceError = `grn-price-error-${item.id}`;
              return (
                <tr key={item.id} data-line={name}>
                  <td>{name}</td>
                  <td>
                    <input
                      className="purchasing-cell-input"
                      type="number"
                      min={0}
                      step={0.01}
                      aria-label={`Unit Price of ${name}`}
                      aria-invalid={negativePrice[i] || undefined}
                      aria-describedby={negativePrice[i] ? priceError : undefined}
                      value={entries[i].price}
                      onChange={(e) => change(i, { price: e.target.value })}
                    />
                    {negativePrice[i] && (
                      <span id={priceError} className="purchasing-field-error" role="alert">
                        The unit price cannot be negative
                      </span>
                    )}
                  </td>
                  <td className="num">{item.quantity}</td>
                  <td className="num">{item.received_quantity}</td>
                  <td>
                    <input
                      className="purchasing-cell-input"
                      type="number"
                      min={0}
                      step={1}
                      aria-label={`Now Receiving of ${name}`}
                      aria-invalid={negativeCount[i] || undefined}
                      aria-describedby={negativeCount[i] ? countError : undefined}
                      value={entries[i].now}
                      onChange={(e) => change(i, { now: e.target.value })}
                    />
                    {negativeCount[i] && (
                      <span id={countError} className="purchasing-field-error" role="alert">
                        Cannot receive a negative quantity; enter 0 or more
                      </span>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      <div className="purchasing-dialog-actions">
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="btn btn-primary" disabled={busy || refused} onClick={() => void approve()}>
          <CheckCircle size={16} aria-hidden="true" /> Approve &amp; Update Stock
        </button>
      </div>
    </Modal>
  );
}
