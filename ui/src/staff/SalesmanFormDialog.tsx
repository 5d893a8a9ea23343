// Registering or updating a salesman. The allocation tiers are for managers' eyes only.
import { useState, type FormEvent } from 'react';
import { ShieldCheck, X } from 'lucide-react';
import { Modal } from '../shared/Modal';
import { phoneEntry } from '../shared/phoneEntry';
import { showToast } from '../shared/toast';
import {
  ALLOCATION_KEYS,
  ALLOCATION_LABELS,
  drawPin,
  fieldsOfForm,
  formOfSalesman,
  NEW_SALESMAN_FORM,
  type SalesmanForm,
} from './salesmanForm';
import { addSalesman, updateSalesman, type Salesman } from './salesmanService';

interface Props {
  /** The salesman being edited; null registers a new one. */
  salesman: Salesman | null;
  seesAllocations: boolean;
  onSaved(): void;
  onClose(): void;
}

export function SalesmanFormDialog({ salesman, seesAllocations, onSaved, onClose }: Props) {
  const [form, setForm] = useState<SalesmanForm>(() =>
    salesman ? formOfSalesman(salesman) : { ...NEW_SALESMAN_FORM },
  );
  const [saving, setSaving] = useState(false);
  const change = (patch: Partial<SalesmanForm>) => setForm((f) => ({ ...f, ...patch }));
  const title = salesman ? 'Update Salesman' : 'Register Salesman';

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (saving) return;
    if (form.name.trim() === '') {
      showToast('Salesman name is required', 'error');
      return;
    }
    setSaving(true);
    try {
      const fields = fieldsOfForm(form, seesAllocations);
      if (salesman) {
        await updateSalesman(salesman.id, fields);
        showToast('Salesman updated', 'success');
      } else {
        await addSalesman({ ...fields, pin: drawPin() });
        showToast('New salesman registered', 'success');
      }
      onSaved();
    } catch (err) {
      console.error('[salesmen] Saving the salesman failed:', err);
      showToast('Operation failed', 'error');
      setSaving(false);
    }
  };

  return (
    <Modal
      onClose={onClose}
      labelledBy="salesman-form-title"
      className="modal salesman-dialog"
      onSubmit={(e) => void save(e)}
    >
      <div className="salesman-dialog-head">
        <h2 id="salesman-form-title">{title}</h2>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={18} />
        </button>
      </div>
      <label className="form-field">
        <span>Full Legal Name *</span>
        <input
          value={form.name}
          placeholder="Enter full name"
          autoFocus
          onChange={(e) => change({ name: e.target.value })}
        />
      </label>
      <div className="form-grid">
        <label className="form-field">
          <span>Contact Number</span>
          <input
            value={form.phone}
            placeholder="+91 XXXXX XXXXX"
            inputMode="numeric"
            onChange={(e) => change({ phone: phoneEntry(e.target.value) })}
          />
        </label>
        <label className="form-field">
          <span>Base Salary (₹/mo)</span>
          <input type="number" value={form.baseSalary} onChange={(e) => change({ baseSalary: e.target.value })} />
        </label>
        <label className="form-field">
          <span>Default Comm %</span>
          <input
            type="number"
            step={0.5}
            value={form.commissionPct}
            onChange={(e) => change({ commissionPct: e.target.value })}
          />
        </label>
      </div>
      <p className="salesman-note">
        The commission rate set here will be applied automatically during billing but can be adjusted for specific
        high-value transactions.
      </p>
      {seesAllocations && (
        <fieldset className="salesman-tiers">
          <legend>
            <ShieldCheck size={14} aria-hidden="true" /> Admin Commission Allocation Tiers
          </legend>
          <div className="form-grid">
            {ALLOCATION_KEYS.map((key) => (
              <label key={key} className="form-field">
                <span>{ALLOCATION_LABELS[key]}</span>
                <input type="number" value={form[key]} onChange={(e) => change({ [key]: e.target.value })} />
              </label>
            ))}
          </div>
        </fieldset>
      )}
      <div className="salesman-dialog-actions">
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          Cancel
        </button>
        <button type="submit" className="btn btn-primary" disabled={saving}>
          {salesman ? 'Update Profile' : 'Register Salesman'}
        </button>
      </div>
    </Modal>
  );
}
