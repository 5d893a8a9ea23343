// The stock room: the catalogue with its stock, the suppliers, the purchase orders and the stock
// that has not sold. A shop may hold a few hundred thousand products, so the lists draw only the
// rows in view and the search filters a lower-cased copy made once per load.
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { Box, LayoutGrid, List, Pencil, Plus, SlidersHorizontal, Trash2, X } from 'lucide-react';
import { BarcodeView } from '../labels/BarcodeView';
import { useCurrency } from '../shared/currency';
import { Modal } from '../shared/Modal';
import { showToast } from '../shared/toast';
import { ProductFormDialog } from './ProductFormDialog';
import { ProductThumbnail } from './ProductThumbnail';
import { PurchaseOrdersPanel } from './PurchaseOrdersPanel';
import { StockAdjustmentDialog } from './StockAdjustmentDialog';
import { SuppliersPanel } from './SuppliersPanel';
import { VirtualTable } from '../shared/VirtualTable';
import {
  deleteProduct,
  getInventoryRows,
  getProductById,
  getProductCategories,
  getUnsoldInStockProducts,
  type InventoryRow,
  type Product,
} from './productService';
import { getActiveSuppliers, type Supplier } from './supplierService';
import './inventory.css';

type Tab = 'items' | 'suppliers' | 'purchases' | 'dead';
const TABS: Array<[Tab, string]> = [
  ['items', 'Items'],
  ['suppliers', 'Suppliers'],
  ['purchases', 'Purchases'],
  ['dead', 'Dead Stock'],
];

const isLow = (p: Pick<Product, 'stock_quantity' | 'reorder_point'>) =>
  Number(p.stock_quantity) <= Number(p.reorder_point ?? 5);

/**
 * The lower-cased name, barcode and brand of every row in one text, each row ending in a line
 * break, with where each row starts: one search of a long text is far quicker than a test per row.
 */
export interface Haystack {
  text: string;
  starts: number[];
}

export function haystackOf(rows: InventoryRow[]): Haystack {
  const parts: string[] = [];
  const starts: number[] = [];
  let at = 0;
  for (const p of rows) {
    const part = `${p.name ?? ''}\u0001${p.barcode ?? ''}\u0001${p.brand ?? ''}\n`.toLowerCase();
    starts.push(at);
    parts.push(part);
    at += part.length;
  }
  return { text: parts.join(''), starts };
}

/** Rows whose category is the chosen one and whose name, barcode or brand holds the text. */
export function filterProducts<T extends Pick<InventoryRow, 'category'>>(
  rows: T[],
  hay: Haystack,
  text: string,
  category: string,
): T[] {
  // The separators never match: a needle holding one finds nothing, as no field holds them.
  const needle = text.trim() === '' ? '' : text.toLowerCase();
  if (needle.includes('\n') || needle.includes('\u0001')) return [];
  if (!needle) return category ? rows.filter((p) => p.category === category) : rows;
  const out: T[] = [];
  let row = 0;
  for (let at = hay.text.indexOf(needle); at !== -1;) {
    // The row holding this match: the starts are in order, so the search only moves forward.
    while (row + 1 < hay.starts.length && hay.starts[row + 1] <= at) row += 1;
    if (!category || rows[row].category === category) out.push(rows[row]);
    const next = row + 1 < hay.starts.length ? hay.starts[row + 1] : hay.text.length;
    at = hay.text.indexOf(needle, next);
  }
  return out;
}

interface Loaded {
  products: InventoryRow[];
  haystack: Haystack;
  categories: string[];
  suppliers: Supplier[];
}

export function InventoryScreen() {
  const [tab, setTab] = useState<Tab>('items');
  const [data, setData] = useState<Loaded | null>(null);
  const [loadCount, setLoadCount] = useState(0);
  const reload = useCallback(() => setLoadCount((n) => n + 1), []);

  useEffect(() => {
    let live = true;
    void (async () => {
      try {
        const products = await getInventoryRows();
        const categories = await getProductCategories();
        const suppliers = await getActiveSuppliers();
        if (live) setData({ products, haystack: haystackOf(products), categories, suppliers });
      } catch (err) {
        console.error('[inventory] Loading the stock room failed:', err);
        showToast('Failed to load inventory', 'error');
      }
    })();
    return () => {
      live = false;
    };
  }, [loadCount]);

  return (
    <div className="inventory-screen">
      <header className="page-head inventory-head">
        <div>
          <h2 className="page-title">Inventory Hub</h2>
          <p className="page-sub">Multi-module stock and procurement management</p>
        </div>
        <div className="inventory-tabs" role="tablist" aria-label="Inventory modules">
          {TABS.map(([id, label]) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={tab === id}
              className={tab === id ? 'active' : undefined}
              onClick={() => setTab(id)}
            >
              {label}
            </button>
          ))}
        </div>
      </header>
      {tab === 'items' && <ItemsTab data={data} reload={reload} />}
      {tab === 'suppliers' && <SuppliersPanel onChanged={reload} />}
      {tab === 'purchases' && <PurchaseOrdersPanel />}
      {tab === 'dead' && <DeadStockTab loadCount={loadCount} />}
    </div>
  );
}

type Dialog =
  | { kind: 'form'; product: Product | null }
  | { kind: 'adjust'; product: Product }
  | { kind: 'delete'; product: InventoryRow }
  | null;

function ItemsTab({ data, reload }: { data: Loaded | null; reload(): void }) {
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState('');
  const [gallery, setGallery] = useState(false);
  const [dialog, setDialog] = useState<Dialog>(null);
  // Typing stays smooth while a long list filters behind it.
  const deferredSearch = useDeferredValue(search);
  const rows = useMemo(
    () => (data ? filterProducts(data.products, data.haystack, deferredSearch, category) : []),
    [data, deferredSearch, category],
  );
  const done = () => {
    setDialog(null);
    reload();
  };
  // The list holds a few columns of each product; a dialog gets the whole product.
  const open = (kind: 'form' | 'adjust' | 'delete', row: InventoryRow) => {
    if (kind === 'delete') {
      setDialog({ kind, product: row });
      return;
    }
    getProductById(row.id).then(
      (product) => {
        if (product) setDialog({ kind, product });
        else reload();
      },
      (err: unknown) => {
        console.error('[inventory] Reading the product failed:', err);
        showToast('Failed to load inventory', 'error');
      },
    );
  };

  return (
    <section className="inventory-items">
      <div className="panel inventory-toolbar">
        <input
          type="search"
          className="inventory-search"
          placeholder="Search inventory..."
          aria-label="Search inventory"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <select aria-label="Category" value={category} onChange={(e) => setCategory(e.target.value)}>
          <option value="">All Categories</option>
          {(data?.categories ?? []).map((c) => (
            <option key={c} value={c}>
              {c}
            </option>
          ))}
        </select>
        <button
          type="button"
          className="icon-button"
          title={gallery ? 'List View' : 'Gallery View'}
          aria-label={gallery ? 'List View' : 'Gallery View'}
          onClick={() => setGallery((g) => !g)}
        >
          {gallery ? <List size={18} /> : <LayoutGrid size={18} />}
        </button>
        <button type="button" className="btn btn-primary" onClick={() => setDialog({ kind: 'form', product: null })}>
          <Plus size={16} aria-hidden="true" /> New Item
        </button>
      </div>
      {data === null ? (
        <p className="table-empty">Loading inventory…</p>
      ) : gallery ? (
        <ProductGallery rows={rows} onOpen={open} />
      ) : (
        <ProductList rows={rows} onOpen={open} />
      )}
      {dialog?.kind === 'form' && data && (
        <ProductFormDialog
          open
          product={dialog.product}
          categories={data.categories}
          suppliers={data.suppliers}
          onClose={() => setDialog(null)}
          onSaved={done}
          onPictureSaved={reload}
        />
      )}
      {dialog?.kind === 'adjust' && (
        <StockAdjustmentDialog product={dialog.product} onClose={() => setDialog(null)} onSaved={done} />
      )}
      {dialog?.kind === 'delete' && (
        <DeleteProductDialog product={dialog.product} onClose={() => setDialog(null)} onDeleted={done} />
      )}
    </section>
  );
}

const ROW_HEIGHT = 64;

type Open = (kind: 'form' | 'adjust' | 'delete', row: InventoryRow) => void;

function ProductList({ rows, onOpen }: { rows: InventoryRow[]; onOpen: Open }) {
  const { format } = useCurrency();
  return (
    <VirtualTable
      className="inventory-list"
      rowHeight={ROW_HEIGHT}
      head={[
        <th key="image">Image</th>,
        <th key="name">Product Name &amp; Brand</th>,
        <th key="category">Category</th>,
        <th key="price" className="num">
          Price
        </th>,
        <th key="stock" className="num">
          Stock
        </th>,
        <th key="actions">Actions</th>,
      ]}
      rows={rows}
      empty="No products found"
      render={(p) => (
        <tr key={p.id} className="inventory-row" data-product={p.name} style={{ height: ROW_HEIGHT }}>
          <td>{p.image_key ? <ProductThumbnail product={p} /> : <Box className="faint" size={22} />}</td>
          <td>
            <div className="inventory-name-cell">
              <div>
                <strong>{p.name}</strong>
                <div className="inventory-sub">
                  {p.brand || 'No Brand'} • SKU: {p.barcode ?? ''}
                </div>
              </div>
              {p.barcode && (
                <BarcodeView value={p.barcode} format={p.barcode_format || 'CODE128'} scale={1} height={8} />
              )}
            </div>
          </td>
          <td>
            <span className="badge badge-blue">{p.category}</span>
          </td>
          <td className="num">{format(Number(p.selling_price) || 0)}</td>
          <td className={`num stock ${isLow(p) ? 'low' : 'ok'}`}>{p.stock_quantity}</td>
          <td>
            <RowActions product={p} onOpen={onOpen} withDelete />
          </td>
        </tr>
      )}
    />
  );
}

function RowActions({ product, onOpen, withDelete }: { product: InventoryRow; onOpen: Open; withDelete: boolean }) {
  return (
    <div className="inventory-actions">
      <button
        type="button"
        className="icon-button"
        title="Adjust Stock"
        aria-label={`Adjust Stock of ${product.name}`}
        onClick={() => onOpen('adjust', product)}
      >
        <SlidersHorizontal size={16} />
      </button>
      <button
        type="button"
        className="icon-button"
        title="Edit"
        aria-label={`Edit ${product.name}`}
        onClick={() => onOpen('form', product)}
      >
        <Pencil size={16} />
      </button>
      {withDelete && (
        <button
          type="button"
          className="icon-button danger"
          title="Delete"
          aria-label={`Delete ${product.name}`}
          onClick={() => onOpen('delete', product)}
        >
          <Trash2 size={16} />
        </button>
      )}
    </div>
  );
}

const CARD_WIDTH = 220;
const CARD_HEIGHT = 250;

function ProductGallery({ rows, onOpen }: { rows: InventoryRow[]; onOpen: Open }) {
  const { format } = useCurrency();
  const scroller = useRef<HTMLDivElement | null>(null);
  const [columns, setColumns] = useState(4);
  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const fit = () => setColumns(Math.max(1, Math.floor(el.clientWidth / CARD_WIDTH)));
    fit();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(fit);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  const lines = Math.ceil(rows.length / columns);
  const virtual = useVirtualizer({
    count: lines,
    getScrollElement: () => scroller.current,
    estimateSize: () => CARD_HEIGHT,
    overscan: 3,
  });

  return (
    <div className="inventory-gallery" ref={scroller}>
      {rows.length === 0 && <p className="table-empty">No products found</p>}
      <div style={{ height: virtual.getTotalSize(), position: 'relative' }}>
        {virtual.getVirtualItems().map((line) => (
          <div
            key={line.index}
            className="inventory-gallery-line"
            style={{
              transform: `translateY(${line.start}px)`,
              gridTemplateColumns: `repeat(${columns}, 1fr)`,
              height: CARD_HEIGHT,
            }}
          >
            {rows.slice(line.index * columns, line.index * columns + columns).map((p) => (
              <article key={p.id} className="panel inventory-card" data-product={p.name}>
                <div className="inventory-card-picture">
                  {p.image_key ? <ProductThumbnail product={p} /> : <Box className="faint" size={40} />}
                </div>
                <strong className="inventory-card-name">{p.name}</strong>
                <span className="inventory-sub">
                  {p.brand || 'No Brand'} • {p.category}
                </span>
                <span className="inventory-card-price">{format(Number(p.selling_price) || 0)}</span>
                <span className={`stock ${isLow(p) ? 'low' : 'ok'}`}>{p.stock_quantity} in stock</span>
                <RowActions product={p} onOpen={onOpen} withDelete={false} />
              </article>
            ))}
          </div>
        ))}
      </div>
    </div>
  );
}

function DeleteProductDialog({
  product,
  onClose,
  onDeleted,
}: {
  product: InventoryRow;
  onClose(): void;
  onDeleted(): void;
}) {
  const [busy, setBusy] = useState(false);
  const remove = async () => {
    setBusy(true);
    try {
      await deleteProduct(product.id);
      showToast('Product removed', 'info');
      onDeleted();
    } catch (err) {
      // The product stays and so does the dialog; the reason goes to the log.
      console.error('[inventory] Deleting the product failed:', err);
      setBusy(false);
    }
  };
  return (
    <Modal onClose={onClose} labelledBy="delete-product-title" role="alertdialog" className="modal inventory-confirm">
      <div className="inventory-dialog-head">
        <h2 id="delete-product-title">Delete Product</h2>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={18} />
        </button>
      </div>
      <p>
        Are you sure you want to delete <strong>&quot;{product.name}&quot;</strong>? This action cannot be undone.
      </p>
      <div className="inventory-dialog-actions">
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="btn btn-danger" disabled={busy} onClick={() => void remove()}>
          Delete
        </button>
      </div>
    </Modal>
  );
}

// Read when the tab is shown: in a large catalogue most products may be unsold, and the Items tab
// should not wait for them.
function DeadStockTab({ loadCount }: { loadCount: number }) {
  const { format } = useCurrency();
  const [rows, setRows] = useState<Product[] | null>(null);
  useEffect(() => {
    let live = true;
    getUnsoldInStockProducts().then(
      (found) => live && setRows(found),
      (err: unknown) => {
        console.error('[inventory] Loading the dead stock failed:', err);
        showToast('Failed to load inventory', 'error');
      },
    );
    return () => {
      live = false;
    };
  }, [loadCount]);
  return (
    <section className="inventory-dead">
      <div className="panel dead-stock-head">
        <h3>Dead Stock Analysis</h3>
        <p>Items with zero sales in the last 30 days that are currently in stock.</p>
      </div>
      <VirtualTable
        className="inventory-list"
        rowHeight={ROW_HEIGHT}
        head={[
          <th key="product">Product</th>,
          <th key="category">Category</th>,
          <th key="value" className="num">
            Stock Value
          </th>,
          <th key="quantity" className="num">
            Quantity
          </th>,
        ]}
        rows={rows}
        empty="No dead stock"
        render={(p) => (
          <tr key={p.id} data-product={p.name} style={{ height: ROW_HEIGHT }}>
            <td>
              <strong>{p.name}</strong>
              <div className="inventory-sub">{p.brand}</div>
            </td>
            <td>
              <span className="badge badge-blue">{p.category}</span>
            </td>
            <td className="num">{format((Number(p.stock_quantity) || 0) * (Number(p.purchase_price) || 0))}</td>
            <td className="num stock low">{p.stock_quantity}</td>
          </tr>
        )}
      />
    </section>
  );
}
