// The month's expenses: its figures, the list, and recording an expense against its budget.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { Plus, Wallet, X } from 'lucide-react';
import { Modal } from '../shared/Modal';
import { useCurrency } from '../shared/currency';
import { localIsoDate } from '../shared/stamp';
import { errorText, showToast } from '../shared/toast';
import { EMPTY_EXPENSE_FORM, expenseOfForm, monthBounds, PAYMENT_MODES, type ExpenseForm } from './expenseForm';
import { addExpense, getExpenseCategories, getExpenses, type Expense, type ExpenseCategory } from './expenseService';
import './expenses.css';

export function ExpensesScreen() {
  const { format } = useCurrency();
  const [rows, setRows] = useState<Expense[]>([]);
  const [categories, setCategories] = useState<ExpenseCategory[]>([]);
  const [open, setOpen] = useState(false);
  // Kept here, not in the dialog: category and mode stay chosen for the next expense.
  const [form, setForm] = useState<ExpenseForm>(EMPTY_EXPENSE_FORM);
  const [saving, setSaving] = useState(false);

  const load = useCallback(async () => {
    try {
      const { from, to } = monthBounds(new Date());
      const [expenses, cats] = await Promise.all([getExpenses(from, to, null), getExpenseCategories()]);
      setRows(expenses);
      setCategories(cats);
    } catch (err) {
      console.error('Failed to load expenses data:', err);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const total = useMemo(() => rows.reduce((sum, r) => sum + (Number(r.amount) || 0), 0), [rows]);
  const change = (patch: Partial<ExpenseForm>) => setForm((f) => ({ ...f, ...patch }));

  const save = async () => {
    if (saving) return;
    const checked = expenseOfForm(form, localIsoDate(new Date()));
    if ('error' in checked) {
      showToast(checked.error, 'error');
      return;
    }
    setSaving(true);
    try {
      const result = await addExpense(checked.expense);
      if (result?.warning) showToast(result.warning, 'error');
      else showToast('Expense recorded successfully', 'success');
      setOpen(false);
      setForm((f) => ({ ...f, amount: '', description: '' }));
      void load();
    } catch (err) {
      showToast(errorText(err), 'error');
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="expenses-screen" data-screen="expenses">
      <header className="page-head expenses-head">
        <div>
          <h2 className="page-title">Expense Management</h2>
          <p className="page-sub">Current Month Overview</p>
        </div>
        <button type="button" className="btn btn-primary" onClick={() => setOpen(true)}>
          <Plus size={16} aria-hidden="true" /> RECORD EXPENSE
        </button>
      </header>

      <div className="expenses-figures">
        <article className="panel expenses-figure" aria-label="Total Spends (This Month)">
          <span>Total Spends (This Month)</span>
          <strong>{format(total)}</strong>
        </article>
        <article className="panel expenses-figure" aria-label="Transactions Recorded">
          <span>Transactions Recorded</span>
          <strong>{rows.length}</strong>
        </article>
        <article className="panel expenses-figure" aria-label="Active Categories">
          <span>Active Categories</span>
          <strong>{categories.length}</strong>
        </article>
      </div>

      <section className="panel table-panel">
        <h3 className="panel-title expenses-list-title">
          <Wallet size={16} aria-hidden="true" /> Recent Expenses
        </h3>
        <table className="data-table" aria-label="Recent Expenses">
          <thead>
            <tr>
              <th>Date</th>
              <th>Category</th>
              <th>Description</th>
              <th>Mode</th>
              <th className="num">Amount</th>
            </tr>
          </thead>
          <tbody>
            {rows.length === 0 ? (
              <tr>
                <td colSpan={5} className="table-empty">
                  No expenses recorded this month.
                </td>
              </tr>
            ) : (
              rows.map((r) => (
                <tr key={r.id}>
                  <td>{r.date}</td>
                  <td>{r.category}</td>
                  <td>{r.title}</td>
                  <td>{r.payment_mode}</td>
                  <td className="num">{format(Number(r.amount) || 0)}</td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </section>

      {open && (
        <Modal
          onClose={() => setOpen(false)}
          labelledBy="new-expense-title"
          className="modal expense-dialog"
          onSubmit={(e) => {
            e.preventDefault();
            void save();
          }}
        >
          <div className="expense-dialog-head">
            <h2 id="new-expense-title">
              <Plus size={18} aria-hidden="true" /> New Expense
            </h2>
            <button type="button" className="icon-button" aria-label="Close" onClick={() => setOpen(false)}>
              <X size={18} />
            </button>
          </div>
          <label className="form-field">
            <span>Amount (₹)</span>
            {/* Text, not a number field: the browser would blank "abc" instead of letting us refuse it. */}
            <input
              value={form.amount}
              inputMode="decimal"
              autoFocus
              onChange={(e) => change({ amount: e.target.value })}
            />
          </label>
          <label className="form-field">
            <span>Category</span>
            <select value={form.category} onChange={(e) => change({ category: e.target.value })}>
              <option value="">Select Category...</option>
              {categories.map((c) => (
                <option key={c.id} value={String(c.id)}>
                  {c.name} (Budget: {format(c.limit)})
                </option>
              ))}
            </select>
          </label>
          <label className="form-field">
            <span>Description</span>
            <input
              value={form.description}
              placeholder="e.g. Electricity Bill"
              onChange={(e) => change({ description: e.target.value })}
            />
          </label>
          <label className="form-field">
            <span>Payment Mode</span>
            <select
              value={form.paymentMode}
              onChange={(e) => change({ paymentMode: e.target.value as ExpenseForm['paymentMode'] })}
            >
              {PAYMENT_MODES.map((m) => (
                <option key={m.value} value={m.value}>
                  {m.label}
                </option>
              ))}
            </select>
          </label>
          <div className="expense-dialog-actions">
            <button type="button" className="btn btn-secondary" onClick={() => setOpen(false)}>
              CANCEL
            </button>
            <button type="submit" className="btn btn-primary" disabled={saving}>
              SAVE EXPENSE
            </button>
          </div>
        </Modal>
      )}
    </div>
  );
}
