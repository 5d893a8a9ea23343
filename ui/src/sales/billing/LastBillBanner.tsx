// The bill just made: its number and amount, its first line's label and its PDF invoice.
import { CheckCircle2, FileDown, Printer } from 'lucide-react';
import { useCurrency } from '../../shared/currency';
import { showToast } from '../../shared/toast';
import { getBillById, getBillItems } from '../billService';
import { downloadInvoicePdf } from '../invoicePdf';
import type { CartLine } from '../cartStore';
import { printLineLabel } from './CartPanel';

export interface LastBill {
  id: number;
  bill_number: string;
  net_amount: number;
  firstLine: CartLine;
}

async function downloadPdf(billId: number): Promise<void> {
  showToast(`Generating PDF for Bill #${billId}...`, 'info');
  try {
    const bill = await getBillById(billId);
    if (!bill) {
      showToast('Bill not found', 'error');
      return;
    }
    const items = await getBillItems(billId);
    if (await downloadInvoicePdf(bill, items)) showToast('PDF downloaded successfully', 'success');
  } catch (err) {
    console.error('[billing] Invoice PDF failed:', err);
    showToast('Failed to generate PDF', 'error');
  }
}

export function LastBillBanner({ bill }: { bill: LastBill }) {
  const { format } = useCurrency();
  return (
    <div className="till-banner" role="status" data-bill={bill.bill_number}>
      <CheckCircle2 size={18} aria-hidden="true" />
      <span className="till-banner-text">
        Bill {bill.bill_number} processed for {format(bill.net_amount, { legacyDecimals: 2 })}
      </span>
      <button type="button" className="btn btn-secondary btn-small" onClick={() => printLineLabel(bill.firstLine)}>
        <Printer size={14} aria-hidden="true" /> Print Label
      </button>
      <button type="button" className="btn btn-secondary btn-small" onClick={() => void downloadPdf(bill.id)}>
        <FileDown size={14} aria-hidden="true" /> Download PDF
      </button>
    </div>
  );
}
