// "Customer Management": find, add, edit and delete customers, and the ways to the VIP view, the
// import and each profile. Ten thousand customers are a normal shop, so the table draws only the
// rows in view.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useNavigate } from 'react-router';
import { Crown, Pencil, Search, Trash2, Upload, UserPlus, X } from 'lucide-react';
import { useCurrency } from '../shared/currency';
import { Modal } from '../shared/Modal';
import { showToast } from '../shared/toast';
import { VirtualTable } from '../shared/VirtualTable';
import { CustomerFormDialog } from './CustomerFormDialog';
import { ImportCustomersDialog } from './ImportCustomersDialog';
import { CustomerCell, CustomerStatus } from './CustomerBadges';
import { grouped } from './customerLook';
import { deleteCustomer, getAllCustomers, searchCustomers, type Customer } from './customerService';
import './customers.css';

export const SEARCH_WAIT_MS = 200;
const ROW_HEIGHT = 64;

/** The four figures over the rows listed. */
export function listFigures(rows: Customer[]) {
  let champions = 0;
  let fresh = 0;
  let points = 0;
  for (const r of rows) {
    if (r.segment === 'VIP') champions += 1;
    if (r.segment === 'New') fresh += 1;
    points += Number(r.loyalty_points) || 0;
  }
  return { total: rows.length, champions, fresh, points };
}

type Dialog =
  { kind: 'form'; customer: Customer | null } | { kind: 'delete'; customer: Customer } | { kind: 'import' } | null;

export function CustomerListScreen() {
  const navigate = useNavigate();
  const { format } = useCurrency();
  const [text, setText] = useState('');
  const [query, setQuery] = useState('');
  const [rows, setRows] = useState<Customer[] | null>(null);
  const [loadCount, setLoadCount] = useState(0);
  const [dialog, setDialog] = useState<Dialog>(null);
  const reload = useCallback(() => setLoadCount((n) => n + 1), []);

  useEffect(() => {
    const timer = setTimeout(() => setQuery(text), SEARCH_WAIT_MS);
    return () => clearTimeout(timer);
  }, [text]);

  useEffect(() => {
    let live = true;
    setRows(null);
    void (async () => {
      try {
        const found = query.trim() ? await searchCustomers(query) : await getAllCustomers();
        if (live) setRows(found);
      } catch (err) {
        console.error('[customers] Loading the customers failed:', err);
        showToast('Failed to load customers', 'error');
        if (live) setRows([]);
      }
    })();
    return () => {
      live = false;
    };
  }, [query, loadCount]);

  const figures = useMemo(() => listFigures(rows ?? []), [rows]);
  const searching = query.trim() !== '';
  const openProfile = (c: Customer) => void navigate(`/customers/${c.id}`);
  const closeAndReload = () => {
    setDialog(null);
    reload();
  };

  return (
    <div className="customers-screen" data-screen="customers">
      <header className="page-head customers-head">
        <div>
          <h2 className="page-title">Customer Management</h2>
          <p className="page-sub">Loyalty program &amp; relationship management</p>
        </div>
        <div className="customers-actions">
          <div className="customers-search">
            <Search size={16} aria-hidden="true" />
            <input
              type="text"
              placeholder="Search name, phone, email..."
              aria-label="Search customers"
              value={text}
              onChange={(e) => setText(e.target.value)}
            />
            {text && (
              <button type="button" className="icon-button" aria-label="Clear search" onClick={() => setText('')}>
                <X size={14} />
              </button>
            )}
          </div>
          <button type="button" className="btn btn-secondary" onClick={() => void navigate('/customers/vip')}>
            <Crown size={16} aria-hidden="true" /> VIP Console
          </button>
          <button type="button" className="btn btn-secondary" onClick={() => setDialog({ kind: 'import' })}>
            <Upload size={16} aria-hidden="true" /> Bulk Import
          </button>
          <button type="button" className="btn btn-primary" onClick={() => setDialog({ kind: 'form', customer: null })}>
            <UserPlus size={16} aria-hidden="true" /> New Customer
          </button>
        </div>
      </header>

      <div className="customer-figures">
        <Figure label="Total Customers" value={String(figures.total)} />
        <Figure label="Champions" value={String(figures.champions)} />
        <Figure label="New" value={String(figures.fresh)} />
        <Figure label="Points Issued" value={grouped(figures.points)} />
      </div>

      <VirtualTable
        className="customers-table"
        rowHeight={ROW_HEIGHT}
        rows={rows}
        loading={searching ? `Searching "${query}"...` : 'Loading...'}
        empty={
          <div className="customers-empty">
            <strong>{searching ? `No results for "${query}"` : 'No customers found'}</strong>
            <span>
              {searching ? 'Try a different name or phone number' : 'Add your first customer using the button above'}
            </span>
          </div>
        }
        head={[
          <th key="c">Customer</th>,
          <th key="s">Status</th>,
          <th key="p" className="num">
            Points
          </th>,
          <th key="l" className="num">
            LTV
          </th>,
          <th key="loc">Location</th>,
          <th key="a">Actions</th>,
        ]}
        render={(c) => (
          <tr key={c.id} data-customer={c.phone} style={{ height: ROW_HEIGHT }} onClick={() => openProfile(c)}>
            <td>
              <CustomerCell name={c.name} phone={c.phone} email={c.email} />
            </td>
            <td>
              <CustomerStatus tier={c.loyalty_tier} segment={c.segment} place="list" />
            </td>
            <td className="num">{grouped(Number(c.loyalty_points) || 0)}</td>
            <td className="num">{format(Number(c.total_spent) || 0)}</td>
            <td>{c.city || 'N/A'}</td>
            <td onClick={(e) => e.stopPropagation()}>
              <div className="customer-row-actions">
                <button type="button" className="btn btn-secondary btn-small" onClick={() => openProfile(c)}>
                  View Profile
                </button>
                <button
                  type="button"
                  className="icon-button"
                  aria-label="Edit"
                  title="Edit"
                  onClick={() => setDialog({ kind: 'form', customer: c })}
                >
                  <Pencil size={16} />
                </button>
                <button
                  type="button"
                  className="icon-button danger"
                  aria-label="Delete"
                  title="Delete"
                  onClick={() => setDialog({ kind: 'delete', customer: c })}
                >
                  <Trash2 size={16} />
                </button>
              </div>
            </td>
          </tr>
        )}
      />

      {dialog?.kind === 'form' && (
        <CustomerFormDialog customer={dialog.customer} onSaved={closeAndReload} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === 'delete' && (
        <DeleteCustomerDialog customer={dialog.customer} onDeleted={closeAndReload} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === 'import' && <ImportCustomersDialog onImported={reload} onClose={() => setDialog(null)} />}
    </div>
  );
}

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div className="panel customer-figure" data-figure={label}>
      <span>{label}</span>
      <strong>{value}</strong>
    </div>
  );
}

function DeleteCustomerDialog({
  customer,
  onDeleted,
  onClose,
}: {
  customer: Customer;
  onDeleted(): void;
  onClose(): void;
}) {
  const [deleting, setDeleting] = useState(false);
  const remove = async () => {
    setDeleting(true);
    try {
      await deleteCustomer(customer.id);
      showToast('Customer deleted', 'success');
      onDeleted();
    } catch (err) {
      console.error('[customers] Deleting the customer failed:', err);
      showToast('Delete failed', 'error');
      setDeleting(false);
    }
  };
  return (
    <Modal onClose={onClose} labelledBy="delete-customer-title" role="alertdialog" className="modal customer-delete">
      <h2 id="delete-customer-title">Delete Customer Record?</h2>
      <p>Are you sure you want to permanently delete {customer.name}&apos;s record? This action cannot be undone.</p>
      <div className="customer-dialog-actions">
        <button type="button" className="btn btn-secondary" onClick={onClose} disabled={deleting}>
          Cancel
        </button>
        <button type="button" className="btn btn-danger" onClick={() => void remove()} disabled={deleting}>
          {deleting ? 'Deleting...' : 'Yes, Delete'}
        </button>
      </div>
    </Modal>
  );
}
