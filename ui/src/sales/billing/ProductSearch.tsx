// The product search box and its drop-down of results.
import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { Search, X } from 'lucide-react';
import { useCurrency } from '../../shared/currency';
import { ZoomableThumbnail } from '../../inventory/ZoomableThumbnail';
import { getAllProducts, searchProducts, type Product } from '../../inventory/productService';
import { isScannerEnter } from '../barcodeScanner';
import { pickOnEnter } from './billingRules';

const BLANK_LIST_SIZE = 10;

/** The rows a search text shows: none for an empty box, the first ten for spaces only. */
function resultsFor(text: string): Promise<Product[]> {
  if (text === '') return Promise.resolve([]);
  if (text.trim() === '') return getAllProducts(BLANK_LIST_SIZE);
  return searchProducts(text);
}

interface Props {
  text: string;
  onTextChange(text: string): void;
  inputRef: RefObject<HTMLInputElement | null>;
  onAdd(product: Product): void;
}

export function ProductSearch({ text, onTextChange, inputRef, onAdd }: Props) {
  const { format } = useCurrency();
  // Results are kept with the text they answer: a slow answer for an older text never replaces
  // a newer one, and Enter never acts on results of a text no longer in the box.
  const [found, setFound] = useState<{ text: string; rows: Product[] }>({ text: '', rows: [] });
  const latest = useRef(text);
  latest.current = text;

  useEffect(() => {
    let current = true;
    resultsFor(text).then(
      (rows) => {
        if (current) setFound({ text, rows });
      },
      (err: unknown) => console.error('[billing] Product search failed:', err),
    );
    return () => {
      current = false;
    };
  }, [text]);

  const onKeyDown = async (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter' || isScannerEnter(event)) return;
    event.preventDefault();
    const typed = text;
    if (typed.trim() === '') return;
    try {
      const rows = found.text === typed ? found.rows : await resultsFor(typed);
      if (latest.current !== typed) return;
      const product = pickOnEnter(typed, rows);
      if (product) onAdd(product);
    } catch (err) {
      console.error('[billing] Product search failed:', err);
    }
  };

  const rows = text === '' || found.text !== text ? [] : found.rows;

  return (
    <div className="till-search">
      <div className="till-search-box">
        <Search size={18} aria-hidden="true" className="till-search-icon" />
        <input
          ref={inputRef}
          type="text"
          value={text}
          onChange={(e) => onTextChange(e.target.value)}
          onKeyDown={(e) => void onKeyDown(e)}
          placeholder="Scan barcode or search products... (Ctrl+F)"
          aria-label="Search products"
          autoComplete="off"
          spellCheck={false}
        />
        {text !== '' && (
          <button
            type="button"
            className="icon-button"
            title="Clear search"
            aria-label="Clear search"
            onClick={() => onTextChange('')}
          >
            <X size={16} aria-hidden="true" />
          </button>
        )}
      </div>
      {rows.length > 0 && (
        <ul className="till-results" role="listbox" aria-label="Product results">
          {rows.map((p) => (
            <li key={p.id} role="option" aria-selected={false} className="till-result" onClick={() => onAdd(p)}>
              <ZoomableThumbnail imageKey={p.image_key} alt={p.name} />
              <div className="till-result-text">
                <span className="till-result-name">{p.name}</span>
                <span className="till-result-line">
                  {p.category} • SKU: {p.barcode} • Stock: {p.stock_quantity}
                </span>
              </div>
              <div className="till-result-price">
                <span>{format(p.selling_price ?? 0)}</span>
                <s>MRP {format(p.mrp)}</s>
              </div>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
