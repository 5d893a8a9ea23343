// Asks before a bill is voided, and why: the void cannot be confirmed without a reason, which
// goes into the audit trail with the bill.
import { useState, type FormEvent } from 'react';
import { Modal } from '../shared/Modal';

interface Props {
  billNumber: string;
  onConfirm(reason: string): void;
  onClose(): void;
}

export function VoidBillDialog({ billNumber, onConfirm, onClose }: Props) {
  const [reason, setReason] = useState('');
  const ready = reason.trim() !== '';
  const submit = (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    if (ready) onConfirm(reason.trim());
  };
  return (
    <Modal
      onClose={onClose}
      role="alertdialog"
      labelledBy="void-bill-title"
      className="modal void-bill-dialog"
      onSubmit={submit}
    >
      <h2 id="void-bill-title">Void Bill</h2>
      <p>Void bill {billNumber}? This will restore inventory stock and cannot be undone.</p>
      <label className="form-field">
        <span>Void reason</span>
        <textarea
          value={reason}
          rows={3}
          maxLength={500}
          required
          autoFocus
          onChange={(e) => setReason(e.target.value)}
          onKeyDown={(e) => {
            // Enter confirms, as in the other dialogs; Shift+Enter starts a new line.
            if (e.key === 'Enter' && !e.shiftKey) {
              e.preventDefault();
              e.currentTarget.form?.requestSubmit();
            }
          }}
        />
      </label>
      <div className="void-bill-actions">
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          Cancel
        </button>
        <button type="submit" className="btn btn-danger" disabled={!ready}>
          Void Bill
        </button>
      </div>
    </Modal>
  );
}
