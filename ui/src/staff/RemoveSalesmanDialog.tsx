// Asks before a salesman is removed (deactivated: old bills keep their attribution).
import { useState } from 'react';
import { Modal } from '../shared/Modal';
import { showToast } from '../shared/toast';
import { deactivateSalesman, type Salesman } from './salesmanService';

interface Props {
  salesman: Salesman;
  onRemoved(): void;
  onClose(): void;
}

export function RemoveSalesmanDialog({ salesman, onRemoved, onClose }: Props) {
  const [busy, setBusy] = useState(false);
  const remove = async () => {
    setBusy(true);
    try {
      await deactivateSalesman(salesman.id);
      showToast('Salesman profile removed', 'info');
      onRemoved();
    } catch (err) {
      console.error('[salesmen] Removing the salesman failed:', err);
      showToast('Operation failed', 'error');
      setBusy(false);
    }
  };
  return (
    <Modal onClose={onClose} role="alertdialog" labelledBy="remove-salesman-title" className="modal salesman-dialog">
      <h2 id="remove-salesman-title">Remove Salesman</h2>
      <p>
        Are you sure you want to remove <b>&quot;{salesman.name}&quot;</b>? This action cannot be undone.
      </p>
      <div className="salesman-dialog-actions">
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="btn btn-danger" disabled={busy} onClick={() => void remove()}>
          Delete
        </button>
      </div>
    </Modal>
  );
}
