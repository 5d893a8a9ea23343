// Bulk label printing: find products, queue them with a label count, print the lot.
import { useEffect, useState } from 'react';
import { Loader2, Printer, Search, Tags, Trash2, X } from 'lucide-react';
import { showToast } from '../shared/toast';
import { searchProducts, type Product } from '../inventory/productService';
import { labelJobQueue } from './labelJobs';
import { labelCount, useLabelSettingsStore, type QueueEntry } from './labelSettingsStore';
import './labels.css';

export const SEARCH_DELAY_MS = 300;

/** Print Batch's jobs: always Code 128, whatever the product's own format. */
export function jobsOfQueue(entries: readonly QueueEntry[]) {
  return entries.map((e) => ({
    productId: String(e.productId),
    name: e.name,
    barcode: e.barcode ?? '',
    format: 'CODE128',
    quantity: e.quantity,
    selling_price: e.selling_price,
    mrp: e.mrp,
  }));
}

function useProductSearch(text: string) {
  const [results, setResults] = useState<Product[]>([]);
  const [searching, setSearching] = useState(false);
  const term = text.trim();

  useEffect(() => {
    if (term.length < 2) {
      setResults([]);
      setSearching(false);
      return;
    }
    let current = true;
    const search = async () => {
      setSearching(true);
      try {
        const found = await searchProducts(term);
        if (current) setResults(found);
      } catch (err) {
        console.error('[labels] Product search failed:', err);
        if (current) setResults([]);
      } finally {
        if (current) setSearching(false);
      }
    };
    const timer = setTimeout(() => void search(), SEARCH_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [term]);

  return { term, results, searching };
}

export function LabelPrintScreen() {
  const queue = useLabelSettingsStore((s) => s.printQueue);
  const addItemToQueue = useLabelSettingsStore((s) => s.addItemToQueue);
  const removeItemFromQueue = useLabelSettingsStore((s) => s.removeItemFromQueue);
  const takePrintedFromQueue = useLabelSettingsStore((s) => s.takePrintedFromQueue);
  const updateItemQuantity = useLabelSettingsStore((s) => s.updateItemQuantity);
  const clearQueue = useLabelSettingsStore((s) => s.clearQueue);
  const [text, setText] = useState('');
  const [printing, setPrinting] = useState(false);
  const { term, results, searching } = useProductSearch(text);
  const total = queue.reduce((sum, e) => sum + e.quantity, 0);

  const add = (p: Product) => {
    addItemToQueue({
      productId: p.id,
      name: p.name,
      barcode: p.barcode,
      sku: p.short_name,
      quantity: 1,
      selling_price: p.selling_price,
      mrp: p.mrp,
    });
    setText('');
  };

  const printBatch = async () => {
    if (queue.length === 0 || printing) return;
    setPrinting(true);
    showToast(`Printing ${total} labels...`, 'info');
    const batch = queue;
    try {
      for (const job of jobsOfQueue(batch)) labelJobQueue.enqueue(job);
      await labelJobQueue.printAll();
      // Only what was printed leaves the queue; labels added meanwhile stay for the next batch.
      takePrintedFromQueue(batch);
      showToast('Print job completed', 'success');
    } catch (err) {
      // The queue stays as it was, so the batch can be printed again.
      console.error('[labels] Printing the batch failed:', err);
      showToast('Printing labels failed', 'error');
    } finally {
      setPrinting(false);
    }
  };

  return (
    <div className="labels-screen" data-screen="labels">
      <header className="page-head">
        <h2 className="page-title">Bulk Label Print</h2>
        <p className="page-sub">Queue up products and print barcode labels in bulk</p>
      </header>

      <div className="labels-panels">
        <section className="panel labels-find" aria-labelledby="labels-find-title">
          <h3 id="labels-find-title" className="panel-title">
            <Search size={16} aria-hidden="true" /> Find Products
          </h3>
          <div className="labels-search">
            <input
              type="search"
              aria-label="Search products"
              placeholder="Search by name, barcode or SKU..."
              value={text}
              onChange={(e) => setText(e.target.value)}
              autoFocus
            />
            {searching && <Loader2 size={16} className="spin" aria-label="Searching" />}
          </div>
          {term.length >= 2 && (
            <ul className="labels-results" aria-label="Search results">
              {results.map((p) => (
                <li key={p.id}>
                  <button type="button" className="labels-result" onClick={() => add(p)}>
                    <span className="labels-result-name">{p.name}</span>
                    <span className="labels-result-code">{p.barcode || p.short_name || 'No barcode'}</span>
                  </button>
                </li>
              ))}
              {!searching && results.length === 0 && <li className="labels-none">No products found for "{term}"</li>}
            </ul>
          )}
        </section>

        <section className="panel labels-queue" aria-labelledby="labels-queue-title">
          <h3 id="labels-queue-title" className="panel-title">
            <Tags size={16} aria-hidden="true" /> Active Print Queue
            <span className="labels-badge">{queue.length} Products</span>
          </h3>
          {queue.length === 0 ? (
            <div className="labels-empty">
              <p>Queue is empty</p>
              <p className="muted">Search and add products to start printing</p>
            </div>
          ) : (
            <table className="labels-table">
              <thead>
                <tr>
                  <th>Product</th>
                  <th>Quantity</th>
                  <th>Actions</th>
                </tr>
              </thead>
              <tbody>
                {queue.map((e) => (
                  <tr key={e.productId}>
                    <td>
                      <div className="labels-result-name">{e.name}</div>
                      <div className="labels-result-code">{e.barcode || e.sku || 'N/A'}</div>
                    </td>
                    <td>
                      <input
                        type="number"
                        min={1}
                        aria-label={`Quantity of ${e.name}`}
                        value={e.quantity}
                        onChange={(ev) => updateItemQuantity(e.productId, labelCount(ev.target.value))}
                      />
                    </td>
                    <td>
                      <button
                        type="button"
                        className="icon-button"
                        aria-label={`Remove ${e.name}`}
                        onClick={() => removeItemFromQueue(e.productId)}
                      >
                        <Trash2 size={16} aria-hidden="true" />
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          <footer className="labels-footer">
            <button type="button" className="btn btn-secondary" disabled={queue.length === 0} onClick={clearQueue}>
              <X size={16} aria-hidden="true" /> Clear Queue
            </button>
            <button
              type="button"
              className="btn btn-primary"
              disabled={queue.length === 0 || printing}
              onClick={() => void printBatch()}
            >
              <Printer size={16} aria-hidden="true" /> Print Batch ({total} labels)
            </button>
          </footer>
        </section>
      </div>
    </div>
  );
}
