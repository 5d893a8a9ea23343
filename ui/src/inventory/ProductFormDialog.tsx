// Adding or editing a product: identity and barcode, pricing and tax, stock, and the picture.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { RefreshCw, Tag, X } from 'lucide-react';
import { BarcodeView } from '../labels/BarcodeView';
import { LabelPreviewDialog } from '../labels/LabelPreviewDialog';
import { confirmDialog } from '../shared/confirmDialog';
import { Modal } from '../shared/Modal';
import { showToast } from '../shared/toast';
import { ProductImageEditor } from './ProductImageEditor';
import {
  barcodeProblem,
  BARCODE_CHARS_MESSAGE,
  choicesWith,
  changesOfForm,
  duplicateBarcodeMessage,
  formOfProduct,
  FORM_BARCODE_FORMATS,
  GST_RATES,
  HIGH_PRICE,
  hsnProblem,
  NEW_PRODUCT_FORM,
  newProductOfForm,
  readNumber,
  UNITS,
  type ProductFormState,
} from './productForm';
import {
  addProduct,
  detectBarcodeFormat,
  generateBarcode,
  getProductByBarcode,
  updateProduct,
  type BarcodeFormat,
  type Product,
} from './productService';
import type { Supplier } from './supplierService';
import './productForm.css';

interface Props {
  open: boolean;
  /** The product being edited; null adds a new one. */
  product: Product | null;
  categories: string[];
  suppliers: Supplier[];
  onClose: () => void;
  /** After a save. */
  onSaved: () => void;
  /** After the picture editor wrote an existing product's picture: the list shows it, the form stays. */
  onPictureSaved?: () => void;
}

export function ProductFormDialog({ open, product, categories, suppliers, onClose, onSaved, onPictureSaved }: Props) {
  if (!open) return null;
  // Mounted afresh for every opening, so discarded edits never come back.
  return (
    <ProductForm
      key={product?.id ?? 'new'}
      product={product}
      categories={categories}
      suppliers={suppliers}
      onClose={onClose}
      onSaved={onSaved}
      onPictureSaved={onPictureSaved}
    />
  );
}

type FormProps = Omit<Props, 'open'>;

function ProductForm({ product, categories, suppliers, onClose, onSaved, onPictureSaved }: FormProps) {
  const [form, setForm] = useState<ProductFormState>(() => (product ? formOfProduct(product) : NEW_PRODUCT_FORM));
  const [barcodeNote, setBarcodeNote] = useState<string | null>(null);
  const [labelsOpen, setLabelsOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  // A typed or scanned code decides its own format; a picked format or a drawn code does not.
  const typedCode = useRef(false);
  // Answers to barcode look-ups arrive out of order; only the latest one counts.
  const barcodeTurn = useRef(0);
  const alive = useRef(true);
  const change = (patch: Partial<ProductFormState>) => setForm((f) => ({ ...f, ...patch }));
  const isNew = product === null;

  const drawBarcode = async (format: string) => {
    const turn = ++barcodeTurn.current;
    typedCode.current = false;
    try {
      const code = await generateBarcode(format as BarcodeFormat);
      if (!alive.current || turn !== barcodeTurn.current) return;
      setBarcodeNote(null);
      change({ barcode: code });
    } catch (err) {
      console.error('[inventory] A barcode could not be generated:', err);
      showToast('Failed to generate barcode', 'error');
    }
  };

  useEffect(() => {
    alive.current = true;
    if (isNew) void drawBarcode(NEW_PRODUCT_FORM.barcodeFormat);
    return () => {
      alive.current = false;
    };
    // Drawn once, when a new product's form opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  /** Another product carrying the code, if any. */
  const holderOf = async (code: string): Promise<Product | null> => {
    const other = await getProductByBarcode(code);
    return other && other.id !== product?.id ? other : null;
  };

  const typeBarcode = async (text: string) => {
    const turn = ++barcodeTurn.current;
    typedCode.current = true;
    change({ barcode: text });
    if (text.trim() === '') {
      setBarcodeNote(null);
      return;
    }
    try {
      const detection = await detectBarcodeFormat(text);
      if (!alive.current || turn !== barcodeTurn.current) return;
      if (!detection.valid || !detection.format) {
        setBarcodeNote(BARCODE_CHARS_MESSAGE);
        return;
      }
      change({ barcodeFormat: detection.format });
      const holder = await holderOf(detection.value);
      if (!alive.current || turn !== barcodeTurn.current) return;
      setBarcodeNote(holder ? duplicateBarcodeMessage(detection.value, holder.name) : null);
    } catch (err) {
      console.error('[inventory] The barcode could not be checked:', err);
    }
  };

  const pickFormat = (format: string) => {
    change({ barcodeFormat: format });
    setBarcodeNote(null);
    typedCode.current = false;
    if (isNew) void drawBarcode(format);
  };

  /** The code and format to store, or null after showing why the barcode is refused. */
  const checkedBarcode = async (): Promise<{ code: string; format: string } | null> => {
    const refuse = (message: string) => {
      setBarcodeNote(message);
      showToast(message, 'error');
      return null;
    };
    const code = form.barcode.trim();
    if (code === '') return { code, format: form.barcodeFormat };
    const detection = await detectBarcodeFormat(code);
    const format = typedCode.current && detection.format ? detection.format : form.barcodeFormat;
    // A product's stored code is left alone, so an old mismatch never blocks other edits.
    const untouched =
      product !== null && code === (product.barcode ?? '').trim() && format === (product.barcode_format || 'CODE128');
    const problem = untouched ? null : barcodeProblem(detection, format);
    if (problem) return refuse(problem);
    const holder = await holderOf(code);
    if (holder) return refuse(duplicateBarcodeMessage(code, holder.name));
    return { code, format };
  };

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (saving) return;
    if (form.name.trim() === '') {
      showToast('Product name is required', 'error');
      return;
    }
    const price = readNumber(form.sellingPrice);
    if (!(price > 0)) {
      showToast('Selling price must be greater than ₹0', 'error');
      return;
    }
    const hsn = hsnProblem(form.hsnCode);
    if (hsn) {
      showToast(hsn, 'error');
      return;
    }
    setSaving(true);
    try {
      const barcode = await checkedBarcode();
      if (!barcode) return;
      if (
        price > HIGH_PRICE &&
        !(await confirmDialog(
          `₹${price.toLocaleString()} is unusually high for a unit price. Save anyway?`,
          'Confirm price',
        ))
      )
        return;
      const saved = { ...form, barcodeFormat: barcode.format };
      if (product) {
        await updateProduct(product.id, changesOfForm(saved, barcode.code));
        showToast('Product updated successfully', 'success');
      } else {
        await addProduct(newProductOfForm(saved, barcode.code));
        showToast('Product added to inventory', 'success');
      }
      onSaved();
    } catch (err) {
      console.error('[inventory] Saving the product failed:', err);
      showToast('Failed to save product', 'error');
    } finally {
      if (alive.current) setSaving(false);
    }
  };

  const pictureChanged = (key: string | null) => {
    change({ imageKey: key });
    if (product) onPictureSaved?.();
  };

  const formats = choicesWith<string>(FORM_BARCODE_FORMATS, form.barcodeFormat);
  const rates = choicesWith<number>(GST_RATES, form.gstRate);
  const units = choicesWith<string>(UNITS, form.uom);
  const supplierKnown = form.supplierId === null || suppliers.some((s) => s.id === form.supplierId);
  const hsnNote = hsnProblem(form.hsnCode);

  return (
    <>
      <Modal
        onClose={onClose}
        labelledBy="product-form-title"
        className="modal product-form-dialog"
        onSubmit={(e) => void save(e)}
      >
        <div className="product-form-head">
          <h2 id="product-form-title">{isNew ? 'Add New Product' : 'Edit Product'}</h2>
          <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        </div>

        <label className="form-field">
          <span>Product Name</span>
          <input
            value={form.name}
            placeholder="Product name"
            autoFocus
            onChange={(e) => change({ name: e.target.value })}
          />
        </label>

        <div className="form-field">
          <label htmlFor="product-form-barcode">Barcode</label>
          <div className="product-form-inline">
            <input
              id="product-form-barcode"
              value={form.barcode}
              placeholder="Auto-generated"
              aria-invalid={barcodeNote !== null}
              aria-describedby={barcodeNote ? 'product-form-barcode-note' : undefined}
              onChange={(e) => void typeBarcode(e.target.value)}
            />
            <button
              type="button"
              className="icon-button"
              title="Regenerate barcode"
              aria-label="Regenerate barcode"
              onClick={() => void drawBarcode(form.barcodeFormat)}
            >
              <RefreshCw size={16} aria-hidden="true" />
            </button>
          </div>
          {barcodeNote && (
            <span id="product-form-barcode-note" className="product-form-error" role="alert">
              {barcodeNote}
            </span>
          )}
          {form.barcode !== '' && (
            <div className="product-form-barcode-view">
              <BarcodeView value={form.barcode} format={form.barcodeFormat} />
            </div>
          )}
        </div>

        <div className="form-field">
          <label htmlFor="product-form-format">Barcode Format</label>
          <div className="product-form-inline">
            <select id="product-form-format" value={form.barcodeFormat} onChange={(e) => pickFormat(e.target.value)}>
              {formats.map((f) => (
                <option key={f} value={f}>
                  {f}
                </option>
              ))}
            </select>
            <button type="button" className="btn btn-secondary" title="Print label" onClick={() => setLabelsOpen(true)}>
              <Tag size={14} aria-hidden="true" /> Labels
            </button>
          </div>
        </div>

        <label className="form-field">
          <span>Category</span>
          <input
            value={form.category}
            list="product-form-categories"
            onChange={(e) => change({ category: e.target.value })}
          />
          <datalist id="product-form-categories">
            {categories.map((c) => (
              <option key={c} value={c} />
            ))}
          </datalist>
        </label>

        <label className="form-field">
          <span>Supplier</span>
          <select
            value={form.supplierId ?? ''}
            onChange={(e) => change({ supplierId: e.target.value === '' ? null : Number(e.target.value) })}
          >
            <option value="">Select Supplier</option>
            {suppliers.map((s) => (
              <option key={s.id} value={s.id}>
                {s.name}
              </option>
            ))}
            {!supplierKnown && <option value={form.supplierId ?? ''}>Supplier #{form.supplierId} (removed)</option>}
          </select>
        </label>

        <div className="form-field">
          <span>Quick Add (POS Grid)</span>
          <label className="product-form-check">
            <input type="checkbox" checked={form.quickAdd} onChange={(e) => change({ quickAdd: e.target.checked })} />
            Show in POS quick-add grid
          </label>
        </div>

        <div className="product-form-grid3">
          <label className="form-field">
            <span>Purchase Price (Cost)</span>
            <input
              type="number"
              min={0}
              step={0.01}
              value={form.purchasePrice}
              onChange={(e) => change({ purchasePrice: e.target.value })}
            />
          </label>
          <label className="form-field">
            <span>MRP</span>
            <input
              type="number"
              min={0}
              step={0.01}
              value={form.mrp}
              onChange={(e) => change({ mrp: e.target.value })}
            />
          </label>
          <label className="form-field">
            <span>Selling Price *</span>
            <input
              type="number"
              min={0.01}
              step={0.01}
              value={form.sellingPrice}
              onChange={(e) => change({ sellingPrice: e.target.value })}
            />
          </label>
        </div>

        <div className="product-form-grid3">
          <label className="form-field">
            <span>GST Rate</span>
            <select value={form.gstRate} onChange={(e) => change({ gstRate: Number(e.target.value) })}>
              {rates.map((r) => (
                <option key={r} value={r}>
                  {r}%
                </option>
              ))}
            </select>
          </label>
          <div className="form-field">
            <label htmlFor="product-form-hsn">HSN Code</label>
            <input
              id="product-form-hsn"
              value={form.hsnCode}
              inputMode="numeric"
              maxLength={8}
              placeholder="4, 6 or 8 digits"
              aria-invalid={hsnNote !== null}
              aria-describedby={hsnNote ? 'product-form-hsn-note' : undefined}
              onChange={(e) => change({ hsnCode: e.target.value })}
            />
            {hsnNote && (
              <span id="product-form-hsn-note" className="product-form-error" role="alert">
                {hsnNote}
              </span>
            )}
          </div>
          <label className="form-field">
            <span>Unit</span>
            <select value={form.uom} onChange={(e) => change({ uom: e.target.value })}>
              {units.map((u) => (
                <option key={u} value={u}>
                  {u}
                </option>
              ))}
            </select>
          </label>
        </div>

        <div className="form-grid">
          <label className="form-field">
            <span>Initial Stock</span>
            <input type="number" value={form.stock} onChange={(e) => change({ stock: e.target.value })} />
          </label>
          <label className="form-field">
            <span>Reorder Level</span>
            <input type="number" value={form.reorderPoint} onChange={(e) => change({ reorderPoint: e.target.value })} />
          </label>
        </div>

        <div className="form-field">
          <span>Product Image</span>
          <ProductImageEditor
            product={{ id: product?.id ?? null, image_key: form.imageKey }}
            onChange={pictureChanged}
          />
        </div>

        <div className="product-form-actions">
          <button type="button" className="btn btn-secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="btn btn-primary" disabled={saving}>
            Save Product
          </button>
        </div>
      </Modal>
      {labelsOpen && (
        <LabelPreviewDialog
          product={{
            name: form.name,
            barcode: form.barcode.trim(),
            category: form.category,
            selling_price: readNumber(form.sellingPrice),
            mrp: readNumber(form.mrp),
          }}
          format={form.barcodeFormat}
          onClose={() => setLabelsOpen(false)}
        />
      )}
    </>
  );
}
