// Adding a customer or editing one. The tier is chosen only for a new customer; after that the
// spend decides it.
import { useState, type FormEvent } from 'react';
import { X } from 'lucide-react';
import { Modal } from '../shared/Modal';
import { phoneEntry } from '../shared/phoneEntry';
import { showToast } from '../shared/toast';
import {
  customerFormProblem,
  editedCustomerFields,
  EMPTY_CUSTOMER_FORM,
  formOfCustomer,
  newCustomerFields,
  saveFailureText,
  type CustomerForm,
} from './customerForm';
import { TIERS, type Tier } from './customerLook';
import { createCustomer, updateCustomer, type Customer } from './customerService';

interface Props {
  /** The customer being edited; null adds a new one. */
  customer: Customer | null;
  onSaved(): void;
  onClose(): void;
}

export function CustomerFormDialog({ customer, onSaved, onClose }: Props) {
  const [form, setForm] = useState<CustomerForm>(() =>
    customer ? formOfCustomer(customer) : { ...EMPTY_CUSTOMER_FORM },
  );
  const [saving, setSaving] = useState(false);
  const change = (patch: Partial<CustomerForm>) => setForm((f) => ({ ...f, ...patch }));

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (saving) return;
    const problem = customerFormProblem(form);
    if (problem) {
      showToast(problem, 'error');
      return;
    }
    setSaving(true);
    try {
      if (customer) {
        await updateCustomer(customer.id, editedCustomerFields(form, customer));
        showToast('Customer updated', 'success');
      } else {
        await createCustomer(newCustomerFields(form));
        showToast('Customer added', 'success');
      }
      setForm({ ...EMPTY_CUSTOMER_FORM });
      onSaved();
    } catch (err) {
      console.error('[customers] Saving the customer failed:', err);
      showToast(saveFailureText(err), 'error');
      setSaving(false);
    }
  };

  return (
    <Modal
      onClose={onClose}
      labelledBy="customer-form-title"
      className="modal customer-dialog"
      onSubmit={(e) => void save(e)}
    >
      <div className="customer-dialog-head">
        <h2 id="customer-form-title">{customer ? 'Edit Customer' : 'Add Customer'}</h2>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={18} />
        </button>
      </div>
      <label className="form-field">
        <span>Full Name *</span>
        <input
          value={form.name}
          placeholder="e.g. Rahul Sharma"
          autoFocus
          onChange={(e) => change({ name: e.target.value })}
        />
      </label>
      <div className="form-grid">
        <label className="form-field">
          <span>
            Phone * <small>(10 digits)</small>
          </span>
          <input
            value={form.phone}
            placeholder="9876543210"
            inputMode="numeric"
            onChange={(e) => change({ phone: phoneEntry(e.target.value) })}
          />
        </label>
        <label className="form-field">
          <span>Email</span>
          <input
            type="email"
            value={form.email}
            placeholder="customer@example.com"
            onChange={(e) => change({ email: e.target.value })}
          />
        </label>
        <label className="form-field">
          <span>City</span>
          <input value={form.city} onChange={(e) => change({ city: e.target.value })} />
        </label>
        <label className="form-field">
          <span>Initial Tier</span>
          <select value={form.tier} onChange={(e) => change({ tier: e.target.value as Tier })}>
            {TIERS.map((t) => (
              <option key={t} value={t}>
                {t}
              </option>
            ))}
          </select>
        </label>
        <label className="form-field">
          <span>
            Birthday <small>(optional)</small>
          </span>
          <input type="date" value={form.dob} onChange={(e) => change({ dob: e.target.value })} />
        </label>
      </div>
      <label className="form-field">
        <span>Address</span>
        <textarea
          rows={2}
          value={form.address}
          placeholder="Street address..."
          onChange={(e) => change({ address: e.target.value })}
        />
      </label>
      <div className="customer-dialog-actions">
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          Cancel
        </button>
        <button type="submit" className="btn btn-primary" disabled={saving}>
          Save Customer
        </button>
      </div>
    </Modal>
  );
}
