// Recent bills: find one by number or salesman, open it to see its items, send its receipt again
// on WhatsApp, or void it with a reason after the supervisor's approval.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { promptAdmin, sessionStore } from '../access/sessionStore';
import { useCurrency } from '../shared/currency';
import { localDateTimeOf } from '../shared/stamp';
import { errorText, showNotice, showToast } from '../shared/toast';
import { getAllBills, getBillItems, saveBillDurably, voidBill, type Bill, type BillItem } from './billService';
import { VoidBillDialog } from './VoidBillDialog';
import { historyReceiptPhone, shareReceiptOnWhatsapp } from './whatsappReceipt';
import './billHistory.css';

const COLUMNS = 6;

/**
 * Voids the bill for the given reason once a supervisor approves; true when it was voided. The
 * user hears of it only once the void has reached storage, as with a sale.
 */
export async function voidWithApproval(bill: Pick<Bill, 'id' | 'bill_number'>, reason: string): Promise<boolean> {
  if (!(await promptAdmin(`Void ${bill.bill_number}`))) return false;
  try {
    await voidBill(bill.id, reason, sessionStore.user?.id);
  } catch (err) {
    showToast(`Failed to void: ${errorText(err)}`, 'error');
    return false;
  }
  if (await saveBillDurably()) {
    showToast(`✅ Bill ${bill.bill_number} voided, stock restored.`, 'success');
  } else {
    // Kept in the open database; the next save (any change, or closing the window) writes it.
    showNotice(`Bill ${bill.bill_number} is voided but could not be written to storage yet`, 'error');
  }
  return true;
}

export function BillHistoryPanel() {
  const { format } = useCurrency();
  const [search, setSearch] = useState('');
  const [bills, setBills] = useState<Bill[]>([]);
  const [expandedId, setExpandedId] = useState<number | null>(null);
  const [items, setItems] = useState<ReadonlyMap<number, BillItem[]>>(new Map());
  const [voiding, setVoiding] = useState(false);
  // The bill whose void is being asked for, with its reason.
  const [asking, setAsking] = useState<Bill | null>(null);
  // Each bill's items are read once; a read that failed may be tried again.
  const itemReads = useRef(new Set<number>());
  // Only the answer to the latest search is shown, whatever order the answers arrive in.
  const listRequest = useRef(0);

  const loadBills = useCallback(async (text: string) => {
    const request = ++listRequest.current;
    try {
      const rows = await getAllBills(text);
      if (request === listRequest.current) setBills(rows);
    } catch (err) {
      console.error('[bills] The bill history could not be read:', err);
    }
  }, []);

  useEffect(() => {
    void loadBills(search);
  }, [loadBills, search]);

  const readItems = async (billId: number) => {
    if (itemReads.current.has(billId)) return;
    itemReads.current.add(billId);
    try {
      const rows = await getBillItems(billId);
      setItems((cache) => new Map(cache).set(billId, rows));
    } catch (err) {
      itemReads.current.delete(billId);
      console.error('[bills] The bill items could not be read:', err);
    }
  };

  const toggle = (bill: Bill) => {
    if (expandedId === bill.id) {
      setExpandedId(null);
      return;
    }
    setExpandedId(bill.id);
    void readItems(bill.id);
  };

  const onRowKey = (e: KeyboardEvent, bill: Bill) => {
    if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    toggle(bill);
  };

  const resend = async (bill: Bill) => {
    try {
      const phone = await historyReceiptPhone(bill);
      await shareReceiptOnWhatsapp('history', bill, items.get(bill.id) ?? [], phone);
    } catch (err) {
      console.error('[bills] The WhatsApp receipt could not be opened:', err);
    }
  };

  const voidOne = async (bill: Bill, reason: string) => {
    setAsking(null);
    setVoiding(true);
    try {
      if (await voidWithApproval(bill, reason)) {
        setExpandedId(null);
        await loadBills(search);
      }
    } finally {
      setVoiding(false);
    }
  };

  return (
    <section className="panel table-panel bill-history" aria-labelledby="bill-history-title">
      <header className="bill-history-head">
        <h2 id="bill-history-title" className="panel-title">
          Bill History
        </h2>
        <div className="bill-history-search">
          <input
            type="search"
            value={search}
            placeholder="Search Bill # or Salesman..."
            aria-label="Search Bill # or Salesman"
            onChange={(e) => setSearch(e.target.value)}
          />
          {search !== '' && (
            <button type="button" className="icon-button" aria-label="Clear search" onClick={() => setSearch('')}>
              ✕
            </button>
          )}
        </div>
      </header>

      {bills.length === 0 ? (
        <div className="table-empty">
          <div className="bill-history-empty-icon" aria-hidden="true">
            🧾
          </div>
          <strong>No Bills Found</strong>
          <p>Try adjusting your search.</p>
        </div>
      ) : (
        <table className="data-table bill-history-table">
          <thead>
            <tr>
              <th>Date / Time</th>
              <th>Bill Number</th>
              <th>Customer</th>
              <th>Salesman</th>
              <th>Mode</th>
              <th className="num">Net Amount</th>
            </tr>
          </thead>
          <tbody>
            {bills.map((bill) => {
              const open = bill.id === expandedId;
              return [
                <tr
                  key={bill.id}
                  className={open ? 'bill-row open' : 'bill-row'}
                  tabIndex={0}
                  aria-expanded={open}
                  data-bill={bill.bill_number}
                  onClick={() => toggle(bill)}
                  onKeyDown={(e) => onRowKey(e, bill)}
                >
                  <td>{localDateTimeOf(bill.created_at)}</td>
                  <td className="bill-number">{bill.bill_number}</td>
                  <td>{bill.customer_name || '—'}</td>
                  <td>{bill.salesman_name || '—'}</td>
                  <td>
                    <span className={bill.payment_mode === 'CASH' ? 'badge badge-green' : 'badge badge-blue'}>
                      {bill.payment_mode}
                    </span>
                  </td>
                  <td className="num bill-net">{format(bill.net_amount)}</td>
                </tr>,
                open && (
                  <tr key={`${bill.id}-detail`} className="bill-detail">
                    <td colSpan={COLUMNS}>
                      <BillDetail
                        bill={bill}
                        items={items.get(bill.id) ?? []}
                        format={format}
                        voiding={voiding}
                        onWhatsapp={() => void resend(bill)}
                        onVoid={() => setAsking(bill)}
                      />
                    </td>
                  </tr>
                ),
              ];
            })}
          </tbody>
        </table>
      )}
      {asking && (
        <VoidBillDialog
          billNumber={asking.bill_number}
          onConfirm={(reason) => void voidOne(asking, reason)}
          onClose={() => setAsking(null)}
        />
      )}
    </section>
  );
}

interface DetailProps {
  bill: Bill;
  items: BillItem[];
  format(amount: number): string;
  voiding: boolean;
  onWhatsapp(): void;
  onVoid(): void;
}

function BillDetail({ bill, items, format, voiding, onWhatsapp, onVoid }: DetailProps) {
  return (
    <div className="bill-detail-body" role="region" aria-label={`Bill ${bill.bill_number}`}>
      <p className="bill-detail-customer">
        <span>
          Customer: <strong>{bill.customer_name || '—'}</strong>
        </span>
        {bill.points_earned > 0 && <span className="bill-chip">🪙 +{bill.points_earned} pts</span>}
        {bill.points_redeemed > 0 && (
          <span className="bill-chip">
            🔄 -{bill.points_redeemed} pts ({format(bill.points_discount)})
          </span>
        )}
        {bill.coupon_code && (
          <span className="bill-chip">
            🏷️ {bill.coupon_code} (-{format(bill.coupon_discount)})
          </span>
        )}
      </p>
      <div className="bill-detail-head">
        <strong>BILL ITEMS ({items.length})</strong>
        <div className="bill-detail-actions">
          <button type="button" className="btn btn-secondary btn-small" onClick={onWhatsapp}>
            📱 WhatsApp
          </button>
          <button type="button" className="btn btn-danger btn-small" disabled={voiding} onClick={onVoid}>
            ⚠️ Void &amp; Restore Stock
          </button>
        </div>
      </div>
      <table className="data-table bill-items-table">
        <thead>
          <tr>
            <th>Product</th>
            <th className="num">Price</th>
            <th className="num">Qty</th>
            <th className="num">Disc.</th>
            <th className="num">Total</th>
          </tr>
        </thead>
        <tbody>
          {items.map((item) => (
            <tr key={item.id}>
              <td>{item.product_name}</td>
              <td className="num">{format(item.selling_price)}</td>
              <td className="num">{item.quantity}</td>
              <td className="num">{item.discount > 0 ? `-${format(item.discount)}` : '—'}</td>
              <td className="num">{format(item.total)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
