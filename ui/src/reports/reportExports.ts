// The reports screen's export sheets, built from what the core returns, written cell by cell
// through the shared CSV writers (quoted cells, byte-order mark, line feeds).
import type { Expense } from '../expenses/expenseService';
import type { GstSummaryForPeriod } from '../sales/billService';
import { csvAmount, csvNumber, csvSheet, csvText, type CsvCell } from '../shared/csv';
import { localDateOf } from '../shared/stamp';
import type { Gstr1Bill } from './reportService';

export const CSV_TYPE = 'text/csv;charset=utf-8;';

const texts = (cells: readonly string[]) => cells.map(csvText);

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
export function gstr1Row(bill: Gstr1Bill): CsvCell[] {
  const taxable = bill.net_amount - bill.gst_amount;
  const gst = bill.gst_amount;
  const rate = gst > 0 && taxable > 0 ? (gst / taxable) * 100 : 0;
  const half = csvAmount(gst / 2);
  const none = csvAmount(0);
  return [
    csvText(bill.bill_number),
    csvText(localDateOf(bill.created_at)),
    csvText(bill.inter_state ? bill.customer_state : 'Local State'),
    csvText('N'),
    csvAmount(taxable),
    csvNumber(rate, 0),
    bill.inter_state ? none : half,
    bill.inter_state ? none : half,
    bill.inter_state ? csvAmount(gst) : none,
    csvAmount(gst),
    csvAmount(bill.net_amount),
  ];
}

export const buildGstr1Sheet = (bills: readonly Gstr1Bill[]) => csvSheet([texts(GSTR1_HEAD), ...bills.map(gstr1Row)]);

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
): CsvCell[][] {
  const halfTax = csvAmount(summary.gst / 2);
  const halfItc = csvAmount(itc / 2);
  const payable = csvAmount(Math.max(0, summary.gst / 2 - itc / 2));
  const zero = csvAmount(0);
  const none = [zero, zero, zero];
  const label = csvText;
  return [
    texts(['GSTR-3B Return Summary', `Period: ${from} to ${to}`]),
    [],
    texts(['3.1 Details of Outward supplies and inward supplies liable to reverse charge']),
    texts([
      'Nature of Supplies',
      'Total Taxable Value (INR)',
      'Integrated Tax (INR)',
      'Central Tax (INR)',
      'State/UT Tax (INR)',
    ]),
    [
      label('(a) Outward taxable supplies (other than zero rated, nil rated and exempted)'),
      csvAmount(summary.taxable),
      zero,
      halfTax,
      halfTax,
    ],
    [label('(b) Outward taxable supplies (zero rated)'), zero, ...none],
    [label('(c) Other outward supplies (Nil rated, exempted)'), zero, ...none],
    [],
    texts(['4. Eligible Input Tax Credit (ITC) - Inward Supplies']),
    texts(['Details of ITC', 'Integrated Tax (INR)', 'Central Tax (INR)', 'State/UT Tax (INR)']),
    [label('(A) (1) Import of Goods / Services'), ...none],
    [label('(A) (3) Inward supplies liable to reverse charge'), ...none],
    [label(ITC_ROW_LABEL), zero, halfItc, halfItc],
    [label('Total Eligible Input Tax Credit'), zero, halfItc, halfItc],
    [],
    texts(['5. Summary tax payable (Outward tax - Inward ITC credit)']),
    [label('CGST Tax Net Payable'), payable],
    [label('SGST Tax Net Payable'), payable],
  ];
}

export const buildGstr3bSheet = (
  from: string,
  to: string,
  summary: Pick<GstSummaryForPeriod, 'taxable' | 'gst'>,
  itc: number,
) => csvSheet(gstr3bRows(from, to, summary, itc));
