// One-tap buttons for the products the shop flagged for quick add.
import { useState } from 'react';
import { Zap } from 'lucide-react';
import { useCurrency } from '../../shared/currency';
import type { Product } from '../../inventory/productService';
import { categoryAccent, stockBadge } from './billingRules';

interface Props {
  products: Product[];
  onAdd(product: Product): void;
}

export function QuickAddCard({ products, onAdd }: Props) {
  const { format } = useCurrency();
  const [open, setOpen] = useState(true);
  const [filter, setFilter] = useState('');
  if (products.length === 0) return null;

  const needle = filter.toLowerCase();
  const shown = products.filter((p) => p.name.toLowerCase().includes(needle));

  return (
    <section className="panel till-quick" aria-label="Quick Add">
      <header className="till-card-head">
        <h3 className="panel-title">
          <Zap size={16} aria-hidden="true" /> Quick Add <span className="till-count">{shown.length}</span>
        </h3>
        <button type="button" className="btn btn-secondary btn-small" onClick={() => setOpen(!open)}>
          {open ? 'Hide' : 'Show'}
        </button>
      </header>
      {open && (
        <>
          <input
            type="text"
            className="till-input"
            value={filter}
            onChange={(e) => setFilter(e.target.value)}
            placeholder="Filter quick-add items..."
            aria-label="Filter quick-add items"
          />
          <div className="till-quick-grid">
            {shown.map((p) => {
              const badge = stockBadge(p);
              const accent = categoryAccent(p.category);
              return (
                <button
                  key={p.id}
                  type="button"
                  className="till-quick-button"
                  disabled={badge.disabled}
                  title={badge.title}
                  onClick={() => onAdd(p)}
                >
                  <span className="till-quick-accent" style={accent ? { background: accent } : undefined} />
                  <span className="till-quick-name">{p.name}</span>
                  <span className="till-quick-price">{format(p.selling_price ?? 0)}</span>
                  <span className={`till-badge till-badge-${badge.tone}`}>{badge.label}</span>
                </button>
              );
            })}
          </div>
        </>
      )}
    </section>
  );
}
