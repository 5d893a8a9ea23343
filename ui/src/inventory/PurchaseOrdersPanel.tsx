// Purchase orders: the list, a new order, and the goods receipt against an open one.
import { useCallback, useEffect, useRef, useState } from 'react';
import { ClipboardList, PackageCheck, Plus, Search, Trash2, X } from 'lucide-react';
import { useCurrency } from '../shared/currency';
import { Modal } from '../shared/Modal';
import { localDateOf } from '../shared/stamp';
import { errorText, showToast } from '../shared/toast';
import { GoodsReceiptDialog } from './GoodsReceiptDialog';
import { searchProducts, type Product } from './productService';
import {
  createPurchaseOrder,
  getPurchaseOrderItems,
  getPurchaseOrders,
  purchaseOrderNumber,
  type PurchaseOrder,
  type PurchaseOrderItem,
} from './purchaseOrderService';
import { getActiveSuppliers, type Supplier } from './supplierService';
import './purchasing.css';

/** How many search results the order's product picker offers. */
const PICKS = 5;

interface DraftLine {
  product_id: number;
  name: string;
  quantity: string;
  price: string;
}

interface Draft {
  supplierId: string;
  lines: DraftLine[];
}

const EMPTY_DRAFT: Draft = { supplierId: '', lines: [] };

/** A line's quantity: a whole number of at least 1; unreadable counts as 1. */
export function orderQuantityOf(text: string): number {
  const n = Number.parseInt(text, 10);
  return Number.isFinite(n) ? Math.max(1, n) : 1;
}

/** A line's unit price: at least 0; unreadable counts as 0. */
export function orderPriceOf(text: string): number {
  const n = Number.parseFloat(text);
  return Number.isFinite(n) ? Math.max(0, n) : 0;
}

const messageOr = (err: unknown, fallback: string) => errorText(err) || fallback;

export function PurchaseOrdersPanel() {
  const { format } = useCurrency();
  const [orders, setOrders] = useState<PurchaseOrder[]>([]);
  const [suppliers, setSuppliers] = useState<Supplier[]>([]);
  const [creating, setCreating] = useState(false);
  const [draft, setDraft] = useState<Draft>(EMPTY_DRAFT);
  const [receiving, setReceiving] = useState<{ orderId: number; items: PurchaseOrderItem[] } | null>(null);

  const load = useCallback(async () => {
    try {
      setOrders(await getPurchaseOrders());
      setSuppliers(await getActiveSuppliers());
    } catch (err) {
      console.error('[purchases] The purchase data could not be read:', err);
      showToast(messageOr(err, 'Failed to load purchase data'), 'error');
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const openReceipt = async (order: PurchaseOrder) => {
    try {
      setReceiving({ orderId: order.id, items: await getPurchaseOrderItems(order.id) });
    } catch (err) {
      console.error('[purchases] The order lines could not be read:', err);
      showToast(messageOr(err, 'Failed to load order items'), 'error');
    }
  };

  return (
    <div className="purchasing-panel">
      <div className="purchasing-toolbar">
        <p className="purchasing-count">{orders.length} Purchase Orders found</p>
        <button type="button" className="btn btn-primary" onClick={() => setCreating(true)}>
          <Plus size={16} aria-hidden="true" /> New PO
        </button>
      </div>

      <section className="panel table-panel">
        <table className="data-table">
          <thead>
            <tr>
              <th>Order # / Supplier</th>
              <th>Date</th>
              <th className="num">Total Amount</th>
              <th>Status</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody>
            {orders.length === 0 ? (
              <tr>
                <td colSpan={5} className="table-empty">
                  <ClipboardList size={24} aria-hidden="true" />
                  <div>No purchase orders yet</div>
                </td>
              </tr>
            ) : (
              orders.map((o) => (
                <tr key={o.id} data-order={purchaseOrderNumber(o.id)}>
                  <td>
                    <div className="purchasing-two-line">
                      <strong>{purchaseOrderNumber(o.id)}</strong>
                      <span>{o.supplier_name ?? ''}</span>
                    </div>
                  </td>
                  <td>{localDateOf(o.created_at)}</td>
                  <td className="num">{format(o.total_amount)}</td>
                  <td>
                    <span className={`badge ${o.status === 'RECEIVED' ? 'badge-green' : 'badge-blue'}`}>
                      {o.status}
                    </span>
                  </td>
                  <td>
                    {o.status !== 'RECEIVED' && (
                      <button type="button" className="btn btn-secondary btn-small" onClick={() => void openReceipt(o)}>
                        <PackageCheck size={14} aria-hidden="true" /> GRN
                      </button>
                    )}
                  </td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </section>

      {creating && (
        <NewOrderDialog
          suppliers={suppliers}
          draft={draft}
          setDraft={setDraft}
          onClose={() => setCreating(false)}
          onCreated={() => {
            setCreating(false);
            setDraft(EMPTY_DRAFT);
            void load();
          }}
        />
      )}
      {receiving && (
        <GoodsReceiptDialog
          orderId={receiving.orderId}
          items={receiving.items}
          onClose={() => setReceiving(null)}
          onReceived={() => {
            setReceiving(null);
            void load();
          }}
        />
      )}
    </div>
  );
}

interface NewOrderProps {
  suppliers: Supplier[];
  /** Kept by the panel, so a cancelled order is still there when the dialog opens again. */
  draft: Draft;
  setDraft(update: (d: Draft) => Draft): void;
  onClose(): void;
  onCreated(): void;
}

function NewOrderDialog({ suppliers, draft, setDraft, onClose, onCreated }: NewOrderProps) {
  const { format } = useCurrency();
  const [search, setSearch] = useState('');
  const [results, setResults] = useState<Product[]>([]);
  const [saving, setSaving] = useState(false);
  // Answers to earlier keystrokes can arrive after later ones; only the latest is shown.
  const latest = useRef(0);

  const onSearch = async (text: string) => {
    setSearch(text);
    const asked = ++latest.current;
    if (text === '') {
      setResults([]);
      return;
    }
    try {
      const found = await searchProducts(text);
      if (asked === latest.current) setResults(found.slice(0, PICKS));
    } catch (err) {
      console.error('[purchases] The product search failed:', err);
    }
  };

  const choose = (p: Product) => {
    if (draft.lines.some((l) => l.product_id === p.id)) {
      showToast('Product already added', 'info');
      return;
    }
    setDraft((d) => ({
      ...d,
      lines: [...d.lines, { product_id: p.id, name: p.name, quantity: '1', price: String(p.purchase_price ?? 0) }],
    }));
    latest.current++;
    setSearch('');
    setResults([]);
  };

  const changeLine = (productId: number, patch: Partial<DraftLine>) =>
    setDraft((d) => ({ ...d, lines: d.lines.map((l) => (l.product_id === productId ? { ...l, ...patch } : l)) }));
  const removeLine = (productId: number) =>
    setDraft((d) => ({ ...d, lines: d.lines.filter((l) => l.product_id !== productId) }));

  const lineTotal = (l: DraftLine) => orderQuantityOf(l.quantity) * orderPriceOf(l.price);
  const total = draft.lines.reduce((sum, l) => sum + lineTotal(l), 0);

  const create = async () => {
    if (saving) return;
    if (draft.supplierId === '') {
      showToast('Please select a supplier', 'error');
      return;
    }
    if (draft.lines.length === 0) {
      showToast('Please add at least one item', 'error');
      return;
    }
    setSaving(true);
    try {
      await createPurchaseOrder({
        supplier_id: Number(draft.supplierId),
        items: draft.lines.map((l) => ({
          product_id: l.product_id,
          quantity: orderQuantityOf(l.quantity),
          purchase_price: orderPriceOf(l.price),
        })),
      });
      showToast('Purchase Order created', 'success');
      onCreated();
    } catch (err) {
      console.error('[purchases] Creating the purchase order failed:', err);
      showToast(messageOr(err, 'Failed to create PO'), 'error');
      setSaving(false);
    }
  };

  return (
    <Modal onClose={onClose} labelledBy="new-po-title" className="modal purchasing-dialog purchasing-dialog-wide">
      <div className="purchasing-dialog-head">
        <h2 id="new-po-title">
          <ClipboardList size={18} aria-hidden="true" /> Create New Purchase Order
        </h2>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={18} />
        </button>
      </div>

      <div className="purchasing-po-grid">
        <div>
          <label className="form-field">
            <span>Select Supplier</span>
            <select
              value={draft.supplierId}
              onChange={(e) => {
                const supplierId = e.target.value;
                setDraft((d) => ({ ...d, supplierId }));
              }}
            >
              <option value="">Choose Supplier</option>
              {suppliers.map((s) => (
                <option key={s.id} value={String(s.id)}>
                  {s.contact_person ? `${s.name} (${s.contact_person})` : s.name}
                </option>
              ))}
            </select>
          </label>

          <div className="form-field">
            <span id="po-search-label">Add Products</span>
            <label className="purchasing-search">
              <Search size={16} aria-hidden="true" />
              <input
                type="search"
                aria-labelledby="po-search-label"
                placeholder="Search product..."
                value={search}
                onChange={(e) => void onSearch(e.target.value)}
              />
            </label>
            {search !== '' && results.length > 0 && (
              <ul className="purchasing-results" aria-label="Matching products">
                {results.map((p) => (
                  <li key={p.id}>
                    <button type="button" onClick={() => choose(p)}>
                      {p.name}
                      {p.brand ? ` (${p.brand})` : ''}
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>

          <div className="purchasing-summary" aria-label="PO SUMMARY">
            <h3>PO SUMMARY</h3>
            <dl>
              <div>
                <dt>Items Count</dt>
                <dd>{draft.lines.length}</dd>
              </div>
              <div>
                <dt>Total Amount</dt>
                <dd>{format(total)}</dd>
              </div>
            </dl>
          </div>
        </div>

        <div className="purchasing-lines">
          <h3>SELECTED ITEMS</h3>
          {draft.lines.length === 0 ? (
            <p className="table-empty">No items added to this PO yet.</p>
          ) : (
            <table className="data-table">
              <thead>
                <tr>
                  <th>Product</th>
                  <th>Qty</th>
                  <th>Unit Price</th>
                  <th className="num">Total</th>
                  <th>
                    <span className="purchasing-hidden">Remove</span>
                  </th>
                </tr>
              </thead>
              <tbody>
                {draft.lines.map((l) => (
                  <tr key={l.product_id} data-line={l.name}>
                    <td>{l.name}</td>
                    <td>
                      <input
                        className="purchasing-cell-input"
                        type="number"
                        min={1}
                        step={1}
                        aria-label={`Quantity of ${l.name}`}
                        value={l.quantity}
                        onChange={(e) => changeLine(l.product_id, { quantity: e.target.value })}
                      />
                    </td>
                    <td>
                      <input
                        className="purchasing-cell-input"
                        type="number"
                        min={0}
                        step={0.01}
                        aria-label={`Unit Price of ${l.name}`}
                        value={l.price}
                        onChange={(e) => changeLine(l.product_id, { price: e.target.value })}
                      />
                    </td>
                    <td className="num">{format(lineTotal(l))}</td>
                    <td>
                      <button
                        type="button"
                        className="icon-button danger"
                        aria-label={`Remove ${l.name}`}
                        onClick={() => removeLine(l.product_id)}
                      >
                        <Trash2 size={16} />
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
      </div>

      <div className="purchasing-dialog-actions">
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          Cancel
        </button>
        <button
          type="button"
          className="btn btn-primary"
          disabled={draft.lines.length === 0 || saving}
          onClick={() => void create()}
        >
          <Plus size={16} aria-hidden="true" /> Create Order
        </button>
      </div>
    </Modal>
  );
}
