import { useRef, useState } from 'react';
import { Bell } from 'lucide-react';
import { useNavigate } from 'react-router';
import { Modal } from '../../shared/Modal';
import { useStockAlertStore } from '../stockAlertStore';

function dotClass(stock: number, reorder: number): string {
  if (stock <= 0) return 'dot-red';
  if (stock <= reorder / 2) return 'dot-yellow';
  return 'dot-orange';
}

export function StockAlerts() {
  const count = useStockAlertStore((s) => s.lowStockCount);
  const products = useStockAlertStore((s) => s.lowStockProducts);
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const navigate = useNavigate();

  const toInventory = () => {
    setOpen(false);
    void navigate('/inventory');
  };

  return (
    <div className="stock-alerts" ref={box}>
      <button
        type="button"
        className="topbar-button"
        title="Stock Alerts"
        aria-label="Stock Alerts"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <Bell size={18} aria-hidden="true" />
        {count > 0 && <span className="bell-count">{count}</span>}
      </button>
      {open && (
        <Modal
          onClose={() => setOpen(false)}
          backdrop="none"
          boundary={box}
          label="Stock Alerts"
          className="stock-dropdown"
          style={{ width: 320 }}
        >
          <div className="stock-head">Stock Alerts {count > 0 ? `(${count})` : ''}</div>
          <div className="stock-list">
            {products.length === 0 ? (
              <p className="stock-empty">All products are well-stocked ✓</p>
            ) : (
              products.map((p) => (
                <button key={p.id} type="button" className="stock-row" onClick={toInventory}>
                  <span className={`stock-dot ${dotClass(p.stock_quantity, p.reorder_point)}`} aria-hidden="true" />
                  <span className="stock-text">
                    <span className="stock-line">
                      <span className="stock-name">{p.name}</span>
                      {p.stock_quantity <= 0 ? (
                        <span className="stock-qty out">OUT OF STOCK</span>
                      ) : (
                        <span className="stock-qty">{p.stock_quantity} left</span>
                      )}
                    </span>
                    <span className="stock-sub">
                      Reorder at {p.reorder_point} • {p.category}
                    </span>
                  </span>
                </button>
              ))
            )}
          </div>
          {count > 0 && (
            <button type="button" className="stock-footer" onClick={toInventory}>
              Manage Inventory
            </button>
          )}
        </Modal>
      )}
    </div>
  );
}
