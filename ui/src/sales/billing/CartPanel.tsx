// "Current Transaction": the cart's lines with their price, quantity and discount fields.
import { Printer, ShoppingCart, Trash2, X } from 'lucide-react';
import { promptAdmin } from '../../access/sessionStore';
import { useCurrency } from '../../shared/currency';
import { ZoomableThumbnail } from '../../inventory/ZoomableThumbnail';
import { BarcodeView } from '../../labels/BarcodeView';
import { printLabel } from '../../labels/labelDocument';
import { cartStore, useCartStore, type CartLine } from '../cartStore';
import { needsApproval, readNumber, readQuantity } from './billingRules';
import { NumberCell } from './NumberCell';

/** The shelf label of a cart line, drawn in Code 128 whatever the product's own format. */
export function printLineLabel(line: Pick<CartLine, 'product_name' | 'barcode' | 'selling_price' | 'mrp'>): void {
  printLabel({ name: line.product_name, barcode: line.barcode, selling_price: line.selling_price, mrp: line.mrp });
}

function CartRow({ line }: { line: CartLine }) {
  const { format } = useCurrency();
  const cart = cartStore.getState();
  const id = line.product_id;

  // Lowering a price or raising a discount needs a supervisor unless a manager makes the change.
  const changeAmount = (kind: 'price' | 'discount') => async (text: string) => {
    const next = readNumber(text);
    const current = cartStore.getState().items.find((l) => l.product_id === id) ?? line;
    const now = kind === 'price' ? current.selling_price : current.discount;
    // The role is not taken from the session here: promptAdmin reads it from the users table and
    // grants a manager at once.
    const what = `${kind === 'price' ? 'Price of' : 'Discount on'} ${line.product_name} from ${format(now)} to ${format(next)}`;
    if (needsApproval(undefined, now, next, kind) && !(await promptAdmin(what))) return false;
    if (kind === 'price') cartStore.getState().updateSellingPrice(id, next);
    else cartStore.getState().updateDiscount(id, next);
    return true;
  };
  const changeQuantity = (text: string) => {
    cartStore.getState().updateQuantity(id, readQuantity(text, line.stock_quantity));
    return true;
  };

  return (
    <tr className="till-line" data-product={line.product_name}>
      <td className="till-line-thumb">
        <ZoomableThumbnail imageKey={line.image_key} alt={line.product_name} />
      </td>
      <td className="till-line-details">
        <span className="till-line-name">{line.product_name}</span>
        <span className="till-line-sub">
          {line.barcode !== '' && (
            <>
              <button
                type="button"
                className="till-line-code"
                title="Click to print label"
                onClick={() => printLineLabel(line)}
              >
                {line.barcode}
              </button>
              {' · '}
            </>
          )}
          Tax: {line.gst_rate}%
        </span>
      </td>
      <td>
        <NumberCell
          value={line.selling_price}
          label={`Price of ${line.product_name}`}
          step={0.01}
          onChange={changeAmount('price')}
        />
      </td>
      <td className="till-unit">₹/pc</td>
      <td>
        <NumberCell
          value={line.quantity}
          label={`Quantity of ${line.product_name}`}
          className="till-number till-qty"
          min={1}
          max={line.stock_quantity}
          step={1}
          onChange={changeQuantity}
        />
      </td>
      <td>
        <NumberCell
          value={line.discount}
          label={`Discount of ${line.product_name}`}
          min={0}
          step={0.01}
          onChange={changeAmount('discount')}
        />
      </td>
      <td className="till-line-total">{format((line.selling_price - line.discount) * line.quantity)}</td>
      <td>
        <div className="till-line-actions">
          {line.barcode !== '' && (
            <>
              <button
                type="button"
                className="till-line-bars"
                title="Click to print label"
                onClick={() => printLineLabel(line)}
              >
                <BarcodeView value={line.barcode} format={line.barcode_format || 'CODE128'} scale={1} height={8} />
              </button>
              <button
                type="button"
                className="icon-button"
                title="Print label"
                aria-label="Print label"
                onClick={() => printLineLabel(line)}
              >
                <Printer size={15} aria-hidden="true" />
              </button>
            </>
          )}
          <button
            type="button"
            className="icon-button till-remove"
            title="Remove item"
            aria-label={`Remove ${line.product_name}`}
            onClick={() => cart.removeItem(id)}
          >
            <X size={15} aria-hidden="true" />
          </button>
        </div>
      </td>
    </tr>
  );
}

export function CartPanel() {
  const items = useCartStore((s) => s.items);
  const clearCart = useCartStore((s) => s.clearCart);

  return (
    <section className="panel till-cart" aria-label="Current Transaction">
      <header className="till-card-head">
        <h3 className="panel-title">
          <ShoppingCart size={16} aria-hidden="true" /> Current Transaction
        </h3>
        {items.length > 0 && (
          <button type="button" className="btn btn-danger btn-small" onClick={clearCart}>
            <Trash2 size={14} aria-hidden="true" /> Discard Bill
          </button>
        )}
      </header>
      {items.length === 0 ? (
        <div className="till-empty">
          <ShoppingCart size={36} aria-hidden="true" />
          <p className="till-empty-title">Your cart is empty</p>
          <p className="till-empty-sub">Search for products to start billing</p>
        </div>
      ) : (
        <div className="till-table-wrap">
          <table className="till-table">
            <thead>
              <tr>
                <th aria-label="Picture" />
                <th>Item Details</th>
                <th>Price</th>
                <th aria-label="Unit" />
                <th>Qty</th>
                <th>Disc</th>
                <th>Total</th>
                <th aria-label="Actions" />
              </tr>
            </thead>
            <tbody>
              {items.map((line) => (
                <CartRow key={line.product_id} line={line} />
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
