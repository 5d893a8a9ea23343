// The GST filing summary: GSTR-3B by rate, the HSN summaries, the GSTR-1 record and sheets, and
// the GSTR-1 file in the portal's upload format. All figures come from the core, money rounded there.
import { callCore } from '../data/core';

export interface Gstr3bRate {
  rate: number;
  taxable: number;
  cgst: number;
  sgst: number;
  igst: number;
}
export interface Gstr3bSummary {
  period: string;
  outward_taxable_supplies: number;
  outward_zero_rated: number;
  inward_reverse_charge: number;
  itc_eligible: number;
  net_tax_payable: number;
  tax_by_rate: Gstr3bRate[];
}
export interface HsnRow {
  hsn_code: string;
  description: string;
  uom: string;
  quantity: number;
  total_value: number;
  taxable_value: number;
  cgst: number;
  sgst: number;
  igst: number;
  total_tax: number;
}
export type HsnRateRow = HsnRow & { gst_rate: number };
export interface Gstr1Record {
  gstin: string;
  fp: string;
  b2cs: { typ: 'OE'; pos: string; txval: number; rt: number; iamt: number; camt: number; samt: number }[];
  hsn: { data: HsnRow[] };
  doc: {
    docdet: { doc_num: number; from: string; to: string; totnum: number; cancel: number; net_issue: number }[];
  };
}
export type PortalB2cs = { pos: string; typ: 'OE'; rt: number; txval: number; csamt: number } & (
  { sply_ty: 'INTRA'; camt: number; samt: number } | { sply_ty: 'INTER'; iamt: number }
);
export interface PortalHsnRow {
  num: number;
  hsn_sc: string;
  desc: string;
  uqc: string;
  qty: number;
  rt: number;
  txval: number;
  iamt: number;
  camt: number;
  samt: number;
  csamt: number;
}
export interface Gstr1PortalFile {
  gstin: string;
  fp: string;
  version: string;
  hash: 'hash';
  b2cs: PortalB2cs[];
  hsn: { hsn_b2c: PortalHsnRow[] };
  doc_issue: {
    doc_det: {
      doc_num: number;
      docs: { num: number; from: string; to: string; totnum: number; cancel: number; net_issue: number }[];
    }[];
  };
}

export const getGstr3bSummary = (month: number, year: number) => callCore('getGstr3bSummary', month, year);
/** Highest `total_value` first. */
export const getHsnSummary = (from: string, to: string) => callCore('getHsnSummary', from, to);
/** By stored HSN code (empty first), then rate, highest first. */
export const getHsnRateSummary = (from: string, to: string) => callCore('getHsnRateSummary', from, to);
export const buildGstr1Json = (month: number, year: number, gstin: string, placeOfSupply = '29') =>
  callCore('buildGstr1Json', month, year, gstin, placeOfSupply);
export const buildGstr1Csv = (month: number, year: number) => callCore('buildGstr1Csv', month, year);
export const buildHsnCsv = (from: string, to: string) => callCore('buildHsnCsv', from, to);
/**
 * The GSTR-1 file the portal's offline tool accepts. Refused, with a message naming the fault, for
 * a malformed GSTIN, a product without an HSN code or a bill with an unknown state.
 */
export const buildGstr1PortalJson = (month: number, year: number, gstin: string) =>
  callCore('buildGstr1PortalJson', month, year, gstin);

const twoDigits = (n: number) => String(n).padStart(2, '0');

/** The month's first and last calendar dates, as the GST operations take them. */
export function monthRange(month: number, year: number): [from: string, to: string] {
  const lastDay = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return [`${year}-${twoDigits(month)}-01`, `${year}-${twoDigits(month)}-${twoDigits(lastDay)}`];
}

/** The portal file's name: GSTR1_Portal_{MM}{YYYY}_{GSTIN}.json. */
export const portalFileName = (month: number, year: number, gstin: string) =>
  `GSTR1_Portal_${twoDigits(month)}${year}_${gstin}.json`;

/** Full month names in the user's locale, January first. */
export function monthNames(locale?: string): string[] {
  const format = new Intl.DateTimeFormat(locale, { month: 'long', timeZone: 'UTC' });
  return Array.from({ length: 12 }, (_, i) => format.format(new Date(Date.UTC(2000, i, 1))));
}
export const checkGstin = (gstin: string) => callCore('checkGstin', gstin);
