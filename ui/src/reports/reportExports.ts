// The reports screen's export sheets, built from what the core returns. Cells are quoted, split
// by commas, rows by line feeds, and the file opens with a byte-order mark so spreadsheet
// programs read the rupee text as UTF-8.
import type { Expense } from '../expenses/expenseService';
import type { GstSummaryForPeriod } from '../sales/billService';
import { localDateOf } from '../shared/stamp';
import type { Gstr1Bill } from './reportService';

export const CSV_TYPE = 'text/csv;charset=utf-8;';

const quote = (cell: string) => `"${cell.replace(/"/g, '""')}"`;

/** The sheet's text; an empty row is an empty line. */
export function csvSheet(rows: ReadonlyArray<readonly string[]>): string {
  return '\uFEFF' + rows.map((row) => row.map(quote).join(',')).join('\n');
}

/** Rupees with two decimals, halves rounded away from zero as the core rounds paise. */
export function rupees2(amount: number): string {
  const paise = Math.round(Math.abs(amount) * 100 + 1e-6);
  const text = (paise / 100).toFixed(2);
  return amount < 0 && paise > 0 ? `-${text}` : text;
}

export const GSTR1_HEAD = [
  'Invoice Number',
  'Invoice Date',
  'POS (State)',
  'Reverse Charge',
  'Taxable Value (INR)',
  'GST Rate (%)',
  'CGST Amount (INR)',
  'SGST Amount (INR)',
  'IGST Amount (INR)',
  'Total Tax (INR)',
  'Invoice Value (INR)',
] as const;

/** One sheet row per bill: an inter-state bill's tax is IGST and its place of supply its state. */
export function gstr1Row(bill: Gstr1Bill): string[] {
  const taxable = bill.net_amount - bill.gst_amount;
  const gst = bill.gst_amount;
  const rate = gst > 0 && taxable > 0 ? ((gst / taxable) * 100).toFixed(0) : '0';
  const half = rupees2(gst / 2);
  return [
    bill.bill_number,
    localDateOf(bill.created_at),
    bill.inter_state ? bill.customer_state : 'Local State',
    'N',
    rupees2(taxable),
    rate,
    bill.inter_state ? '0.00' : half,
    bill.inter_state ? '0.00' : half,
    bill.inter_state ? rupees2(gst) : '0.00',
    rupees2(gst),
    rupees2(bill.net_amount),
  ];
}

export const buildGstr1Sheet = (bills: readonly Gstr1Bill[]) => csvSheet([[...GSTR1_HEAD], ...bills.map(gstr1Row)]);

export const gstr1FileName = (from: string, to: string) => `Storvane_GSTR1_${from}_to_${to}.csv`;
export const gstr3bFileName = (from: string, to: string) => `Storvane_GSTR3B_${from}_to_${to}.csv`;
export const dailyTextFileName = (to: string) => `Storvane-Report-${to}.txt`;

// The GST share of an expense paid at the usual rate of its category; other categories claim none.
const ITC_DIVISOR: Readonly<Record<string, number>> = {
  Utilities: 1.18,
  Marketing: 1.18,
  Miscellaneous: 1.05,
};

/** Input tax credit estimated from the period's expenses by category. */
export function inputTaxCredit(expenses: ReadonlyArray<Pick<Expense, 'category' | 'amount'>>): number {
  return expenses.reduce((sum, e) => {
    const divisor = ITC_DIVISOR[e.category];
    return divisor === undefined ? sum : sum + (e.amount - e.amount / divisor);
  }, 0);
}

export const ITC_ROW_LABEL =
  '(A) (5) All Other ITC (estimated from expense categories - check against supplier invoices)';

export function gstr3bRows(
  from: string,
  to: string,
  summary: Pick<GstSummaryForPeriod, 'taxable' | 'gst'>,
  itc: number,
): string[][] {
  const halfTax = rupees2(summary.gst / 2);
  const halfItc = rupees2(itc / 2);
  const payable = rupees2(Math.max(0, summary.gst / 2 - itc / 2));
  const none = ['0.00', '0.00', '0.00'];
  return [
    ['GSTR-3B Return Summary', `Period: ${from} to ${to}`],
    [],
    ['3.1 Details of Outward supplies and inward supplies liable to reverse charge'],
    [
      'Nature of Supplies',
      'Total Taxable Value (INR)',
      'Integrated Tax (INR)',
      'Central Tax (INR)',
      'State/UT Tax (INR)',
    ],
    [
      '(a) Outward taxable supplies (other than zero rated, nil rated and exempted)',
      rupees2(summary.taxable),
      '0.00',
      halfTax,
      halfTax,
    ],
    ['(b) Outward taxable supplies (zero rated)', '0.00', ...none],
    ['(c) Other outward supplies (Nil rated, exempted)', '0.00', ...none],
    [],
    ['4. Eligible Input Tax Credit (ITC) - Inward Supplies'],
    ['Details of ITC', 'Integrated Tax (INR)', 'Central Tax (INR)', 'State/UT Tax (INR)'],
    ['(A) (1) Import of Goods / Services', ...none],
    ['(A) (3) Inward supplies liable to reverse charge', ...none],
    [ITC_ROW_LABEL, '0.00', halfItc, halfItc],
    ['Total Eligible Input Tax Credit', '0.00', halfItc, halfItc],
    [],
    ['5. Summary tax payable (Outward tax - Inward ITC credit)'],
    ['CGST Tax Net Payable', payable],
    ['SGST Tax Net Payable', payable],
  ];
}

export const buildGstr3bSheet = (
  from: string,
  to: string,
  summary: Pick<GstSummaryForPeriod, 'taxable' | 'gst'>,
  itc: number,
) => csvSheet(gstr3bRows(from, to, summary, itc));
