// "Customer": finding the buyer by name or phone, or registering them on the spot.
import { useEffect, useRef, useState } from 'react';
import { User, UserPlus, X } from 'lucide-react';
import { searchCustomers, type Customer } from '../../customers/customerService';
import { findOrCreateCustomer } from '../../customers/loyaltyService';
import { errorText, showToast } from '../../shared/toast';
import { useCartStore, type CartCustomer } from '../cartStore';
import { phoneEntry } from '../../shared/phoneEntry';
import { isTenDigitPhone } from './billingRules';

function cartCustomer(c: Customer): CartCustomer {
  const tier = (c.loyalty_tier as string | null) || (c as { tier?: string }).tier || 'Regular';
  return { id: c.id, name: c.name, phone: c.phone, tier, loyalty_points: c.loyalty_points ?? 0 };
}

interface Registration {
  phone: string;
  name: string;
  dob: string;
  referrer: string;
}

const EMPTY_FORM: Registration = { phone: '', name: '', dob: '', referrer: '' };

export function CustomerCard({ pointsBalance }: { pointsBalance: number }) {
  const customer = useCartStore((s) => s.customer);
  const setCustomer = useCartStore((s) => s.setCustomer);
  const [text, setText] = useState('');
  const [results, setResults] = useState<Customer[]>([]);
  const [open, setOpen] = useState(false);
  const [form, setForm] = useState<Registration | null>(null);
  // The name written into the box on attaching is not a search.
  const written = useRef<string | null>(null);

  useEffect(() => {
    if (text === '' || text === written.current) {
      setResults([]);
      setOpen(false);
      return;
    }
    written.current = null;
    let current = true;
    searchCustomers(text).then(
      (rows) => {
        if (!current) return;
        setResults(rows);
        setOpen(rows.length > 0);
      },
      (err: unknown) => console.error('[billing] Customer search failed:', err),
    );
    return () => {
      current = false;
    };
  }, [text]);

  const showName = (name: string) => {
    written.current = name;
    setText(name);
  };

  const attach = (c: Customer) => {
    setCustomer(cartCustomer(c));
    showName(c.name);
    setOpen(false);
  };

  const detach = () => {
    setCustomer(null);
    setText('');
  };

  const openForm = () => setForm({ ...EMPTY_FORM, phone: isTenDigitPhone(text) ? text : '' });

  const register = async () => {
    if (!form) return;
    if (!isTenDigitPhone(form.phone)) {
      showToast('Please enter a valid 10-digit phone number', 'error');
      return;
    }
    if (form.name.trim() === '') {
      showToast('Customer name is required', 'error');
      return;
    }
    try {
      const c = await findOrCreateCustomer(form.phone, form.name, form.dob || null, form.referrer || null);
      setCustomer({ ...cartCustomer(c), tier: c.loyalty_tier || 'Regular' });
      showName(c.name);
      setOpen(false);
      setForm(null);
      showToast('Customer registered successfully', 'success');
    } catch (err) {
      showToast(`Registration failed: ${errorText(err)}`, 'error');
    }
  };

  const field = (key: keyof Registration, value: string) => setForm((f) => (f ? { ...f, [key]: value } : f));

  return (
    <section className="panel till-customer" aria-label="Customer">
      <h3 className="panel-title">
        <User size={16} aria-hidden="true" /> Customer
      </h3>
      <div className="till-customer-search">
        <input
          type="text"
          className="till-input"
          value={text}
          onChange={(e) => setText(e.target.value)}
          placeholder="Search customer by name or phone..."
          aria-label="Search customer by name or phone"
          autoComplete="off"
        />
        {customer && (
          <button
            type="button"
            className="icon-button"
            title="Remove customer"
            aria-label="Remove customer"
            onClick={detach}
          >
            <X size={15} aria-hidden="true" />
          </button>
        )}
        {open && (
          <ul className="till-results till-customer-results" role="listbox" aria-label="Customer results">
            {results.map((c) => (
              <li key={c.id} role="option" aria-selected={false} className="till-result" onClick={() => attach(c)}>
                <div className="till-result-text">
                  <span className="till-result-name">{c.name}</span>
                  <span className="till-result-line">
                    {c.phone} • {c.loyalty_tier}
                  </span>
                </div>
                <span className="till-result-points">{c.loyalty_points} pts</span>
              </li>
            ))}
          </ul>
        )}
      </div>

      {customer && (
        <div className="till-customer-panel" data-customer={customer.name}>
          <span className="till-customer-name">{customer.name}</span>
          <span className="till-tier">{customer.tier}</span>
          <span className="till-customer-points">Points: {pointsBalance}</span>
        </div>
      )}

      {!customer && !form && (
        <div className="till-register-hint">
          <span>Not found?</span>
          <button type="button" className="btn btn-secondary btn-small" onClick={openForm}>
            + Register New Customer
          </button>
        </div>
      )}

      {!customer && form && (
        <form
          className="till-register"
          aria-label="Register New Customer"
          onSubmit={(e) => {
            e.preventDefault();
            void register();
          }}
        >
          <h4 className="panel-subtitle">
            <UserPlus size={14} aria-hidden="true" /> Register New Customer
          </h4>
          <label className="form-field">
            <span>Mobile Phone</span>
            <input
              type="tel"
              inputMode="numeric"
              value={form.phone}
              onChange={(e) => field('phone', phoneEntry(e.target.value))}
              placeholder="Enter 10-digit number"
            />
          </label>
          <label className="form-field">
            <span>Name</span>
            <input
              type="text"
              value={form.name}
              onChange={(e) => field('name', e.target.value)}
              placeholder="Customer Full Name"
            />
          </label>
          <label className="form-field">
            <span>Date of Birth</span>
            <input type="date" value={form.dob} onChange={(e) => field('dob', e.target.value)} />
          </label>
          <label className="form-field">
            <span>Referred by (phone)</span>
            <input
              type="tel"
              inputMode="numeric"
              value={form.referrer}
              onChange={(e) => field('referrer', phoneEntry(e.target.value))}
              placeholder="Optional"
            />
          </label>
          <div className="till-register-actions">
            <button type="submit" className="btn btn-primary btn-small">
              Register
            </button>
            <button type="button" className="btn btn-secondary btn-small" onClick={() => setForm(null)}>
              Cancel
            </button>
          </div>
        </form>
      )}
    </section>
  );
}
