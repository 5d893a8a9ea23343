// The supplier register: search, the table, removal and the supplier form.
import { useCallback, useEffect, useMemo, useState, type FormEvent } from 'react';
import { Pencil, Plus, Search, Trash2, Truck, X } from 'lucide-react';
import { confirmDialog } from '../shared/confirmDialog';
import { Modal } from '../shared/Modal';
import { phoneEntry } from '../shared/phoneEntry';
import { errorText, showToast } from '../shared/toast';
import { addSupplier, deactivateSupplier, getActiveSuppliers, updateSupplier, type Supplier } from './supplierService';
import './purchasing.css';

/** Suppliers whose name holds the text (any case) or whose phone holds it. */
export function filterSuppliers(suppliers: readonly Supplier[], text: string): Supplier[] {
  const needle = text.toLowerCase();
  return suppliers.filter((s) => s.name.toLowerCase().includes(needle) || (s.phone ?? '').includes(text));
}

// Failures from the core may come with an empty message; the fixed text then stands in.
const messageOr = (err: unknown, fallback: string) => errorText(err) || fallback;

export function SuppliersPanel({ onChanged }: { onChanged?: () => void }) {
  const [suppliers, setSuppliers] = useState<Supplier[]>([]);
  const [search, setSearch] = useState('');
  const [editing, setEditing] = useState<{ supplier: Supplier | null } | null>(null);

  const load = useCallback(async () => {
    try {
      setSuppliers(await getActiveSuppliers());
    } catch (err) {
      console.error('[suppliers] The supplier list could not be read:', err);
      showToast(messageOr(err, 'Failed to load suppliers'), 'error');
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const shown = useMemo(() => filterSuppliers(suppliers, search), [suppliers, search]);

  const remove = async (supplier: Supplier) => {
    if (!(await confirmDialog('Delete this supplier?'))) return;
    try {
      await deactivateSupplier(supplier.id);
      showToast('Supplier removed', 'info');
      onChanged?.();
      await load();
    } catch (err) {
      console.error('[suppliers] Removing the supplier failed:', err);
      showToast(messageOr(err, 'Operation failed'), 'error');
    }
  };

  const saved = () => {
    setEditing(null);
    onChanged?.();
    void load();
  };

  return (
    <div className="purchasing-panel">
      <div className="purchasing-toolbar">
        <label className="purchasing-search">
          <Search size={16} aria-hidden="true" />
          <input
            type="search"
            aria-label="Search suppliers"
            placeholder="Search suppliers..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </label>
        <button type="button" className="btn btn-primary" onClick={() => setEditing({ supplier: null })}>
          <Plus size={16} aria-hidden="true" /> New Supplier
        </button>
      </div>

      <section className="panel table-panel">
        <table className="data-table">
          <thead>
            <tr>
              <th>Supplier / Company</th>
              <th>Contact Person</th>
              <th>Phone</th>
              <th>GSTIN</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody>
            {shown.length === 0 ? (
              <tr>
                <td colSpan={5} className="table-empty">
                  <Truck size={24} aria-hidden="true" />
                  <div>No suppliers found</div>
                </td>
              </tr>
            ) : (
              shown.map((s) => (
                <tr key={s.id} data-supplier={s.name}>
                  <td>
                    <div className="purchasing-two-line">
                      <strong>{s.name}</strong>
                      <span>{s.address ? s.address : 'No address'}</span>
                    </div>
                  </td>
                  <td>{s.contact_person ? s.contact_person : 'N/A'}</td>
                  <td className="mono">{s.phone}</td>
                  <td className="mono">{s.gstin ? s.gstin : 'UNREGISTERED'}</td>
                  <td>
                    <div className="purchasing-actions">
                      <button
                        type="button"
                        className="icon-button"
                        title="Edit"
                        aria-label="Edit"
                        onClick={() => setEditing({ supplier: s })}
                      >
                        <Pencil size={16} />
                      </button>
                      <button
                        type="button"
                        className="icon-button danger"
                        title="Delete"
                        aria-label="Delete"
                        onClick={() => void remove(s)}
                      >
                        <Trash2 size={16} />
                      </button>
                    </div>
                  </td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </section>

      {editing && <SupplierFormDialog supplier={editing.supplier} onSaved={saved} onClose={() => setEditing(null)} />}
    </div>
  );
}

interface SupplierForm {
  name: string;
  contact_person: string;
  phone: string;
  gstin: string;
  address: string;
}

const formOf = (s: Supplier | null): SupplierForm => ({
  name: s?.name ?? '',
  contact_person: s?.contact_person ?? '',
  phone: s?.phone ?? '',
  // The list already serves the older gst_number here when gstin is empty, so a save moves it over.
  gstin: s?.gstin ?? '',
  address: s?.address ?? '',
});

function SupplierFormDialog({
  supplier,
  onSaved,
  onClose,
}: {
  supplier: Supplier | null;
  onSaved(): void;
  onClose(): void;
}) {
  const [form, setForm] = useState<SupplierForm>(() => formOf(supplier));
  const [saving, setSaving] = useState(false);
  const change = (patch: Partial<SupplierForm>) => setForm((f) => ({ ...f, ...patch }));

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (saving) return;
    if (form.name.trim() === '' || form.phone === '') {
      showToast('Name and phone are required', 'error');
      return;
    }
    setSaving(true);
    const fields = { ...form, name: form.name.trim() };
    try {
      if (supplier) {
        await updateSupplier(supplier.id, fields);
        showToast('Supplier updated', 'success');
      } else {
        await addSupplier(fields);
        showToast('Supplier added', 'success');
      }
      onSaved();
    } catch (err) {
      console.error('[suppliers] Saving the supplier failed:', err);
      showToast(messageOr(err, 'Operation failed'), 'error');
      setSaving(false);
    }
  };

  return (
    <Modal
      onClose={onClose}
      labelledBy="supplier-form-title"
      className="modal purchasing-dialog"
      onSubmit={(e) => void save(e)}
    >
      <div className="purchasing-dialog-head">
        <h2 id="supplier-form-title">{supplier ? 'Edit Supplier' : 'Register Supplier'}</h2>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={18} />
        </button>
      </div>
      <label className="form-field">
        <span>Company Name *</span>
        <input
          value={form.name}
          placeholder="e.g. Acme Corp"
          autoFocus
          onChange={(e) => change({ name: e.target.value })}
        />
      </label>
      <div className="form-grid">
        <label className="form-field">
          <span>Contact Person</span>
          <input value={form.contact_person} onChange={(e) => change({ contact_person: e.target.value })} />
        </label>
        <label className="form-field">
          <span>Phone *</span>
          <input
            value={form.phone}
            inputMode="numeric"
            onChange={(e) => change({ phone: phoneEntry(e.target.value) })}
          />
        </label>
      </div>
      <label className="form-field">
        <span>GSTIN</span>
        <input
          className="mono"
          value={form.gstin}
          placeholder="22AAAAA0000A1Z5"
          onChange={(e) => change({ gstin: e.target.value })}
        />
      </label>
      <label className="form-field">
        <span>Office Address</span>
        <textarea rows={3} value={form.address} onChange={(e) => change({ address: e.target.value })} />
      </label>
      <div className="purchasing-dialog-actions">
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          Cancel
        </button>
        <button type="submit" className="btn btn-primary" disabled={saving}>
          Save Supplier
        </button>
      </div>
    </Modal>
  );
}
