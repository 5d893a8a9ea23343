// Every ledger row of the loyalty screen's period, in a table that draws only the rows in view.
import { X } from 'lucide-react';
import type { RewardTransaction } from '../customers/loyaltyService';
import { Modal } from '../shared/Modal';
import { localDateTimeOf } from '../shared/stamp';
import { VirtualTable } from '../shared/VirtualTable';

const ROW_HEIGHT = 40;
/** The most rows the ledger read returns; a period with more shows its newest. */
export const LEDGER_LIMIT = 2000;

interface Props {
  rows: RewardTransaction[];
  from: string;
  to: string;
  onClose(): void;
}

export function LoyaltyLedgerDialog({ rows, from, to, onClose }: Props) {
  return (
    <Modal onClose={onClose} labelledBy="loyalty-ledger-title" className="modal loyalty-ledger">
      <div className="loyalty-dialog-head">
        <div>
          <h2 id="loyalty-ledger-title">Historical Ledger</h2>
          <p className="loyalty-ledger-sub">
            {from === to ? from : `${from} to ${to}`} · {rows.length.toLocaleString('en-IN')} entries
            {rows.length >= LEDGER_LIMIT && ` (the newest ${LEDGER_LIMIT.toLocaleString('en-IN')})`}
          </p>
        </div>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={18} />
        </button>
      </div>
      <VirtualTable
        className="loyalty-ledger-table"
        rowHeight={ROW_HEIGHT}
        head={[
          <th key="when">Date / Time</th>,
          <th key="customer">Customer</th>,
          <th key="type">Type</th>,
          <th key="points" className="num">
            Points
          </th>,
          <th key="note">Note</th>,
        ]}
        rows={rows}
        empty="No ledger entries in this period"
        render={(r) => (
          <tr key={r.id} data-ledger-row={r.id} style={{ height: ROW_HEIGHT }}>
            <td>{localDateTimeOf(r.created_at)}</td>
            <td>
              {r.customer_name} <span className="loyalty-muted">{r.customer_phone}</span>
            </td>
            <td>{r.type}</td>
            <td className={`num ${r.points > 0 ? 'loyalty-plus' : 'loyalty-minus'}`}>
              {r.points > 0 ? `+${r.points}` : r.points}
            </td>
            <td className="loyalty-note">{r.note ?? ''}</td>
          </tr>
        )}
      />
    </Modal>
  );
}
