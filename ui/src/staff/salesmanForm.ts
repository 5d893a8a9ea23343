// What the salesman form holds (entries as typed) and what a save sends.
import type { NewSalesman, Salesman, SalesmanChanges } from './salesmanService';

export const ALLOCATION_KEYS = [
  'daily_allocation_pct',
  'weekly_allocation_pct',
  'monthly_allocation_pct',
  'yearly_allocation_pct',
  'custom_order_pct',
] as const;
export type AllocationKey = (typeof ALLOCATION_KEYS)[number];

export const ALLOCATION_LABELS: Readonly<Record<AllocationKey, string>> = {
  daily_allocation_pct: 'Daily Target %',
  weekly_allocation_pct: 'Weekly Target %',
  monthly_allocation_pct: 'Monthly Target %',
  yearly_allocation_pct: 'Yearly Target %',
  custom_order_pct: 'Custom Order %',
};

export interface SalesmanForm extends Record<AllocationKey, string> {
  name: string;
  phone: string;
  baseSalary: string;
  commissionPct: string;
}

export const NEW_SALESMAN_FORM: Readonly<SalesmanForm> = Object.freeze({
  name: '',
  phone: '',
  baseSalary: '0',
  commissionPct: '2',
  daily_allocation_pct: '0',
  weekly_allocation_pct: '0',
  monthly_allocation_pct: '0',
  yearly_allocation_pct: '0',
  custom_order_pct: '0',
});

const text = (n: number | null | undefined) => String(n ?? 0);

export function formOfSalesman(row: Salesman): SalesmanForm {
  return {
    name: row.name,
    phone: row.phone ?? '',
    baseSalary: text(row.base_salary),
    commissionPct: text(row.default_commission_pct),
    daily_allocation_pct: text(row.daily_allocation_pct),
    weekly_allocation_pct: text(row.weekly_allocation_pct),
    monthly_allocation_pct: text(row.monthly_allocation_pct),
    yearly_allocation_pct: text(row.yearly_allocation_pct),
    custom_order_pct: text(row.custom_order_pct),
  };
}

/** An entry as a decimal number; empty or unreadable counts as 0. */
export function numberOf(entry: string): number {
  const n = Number(entry.trim());
  return Number.isFinite(n) ? n : 0;
}

/**
 * The fields a save writes. Without the right to see the allocations they are left out, so the
 * stored values stay exactly as they were (a new salesman gets 0).
 */
export function fieldsOfForm(form: SalesmanForm, seesAllocations: boolean): SalesmanChanges & Omit<NewSalesman, 'pin'> {
  const fields: SalesmanChanges & Omit<NewSalesman, 'pin'> = {
    name: form.name,
    phone: form.phone,
    base_salary: numberOf(form.baseSalary),
    default_commission_pct: numberOf(form.commissionPct),
  };
  if (seesAllocations) for (const key of ALLOCATION_KEYS) fields[key] = numberOf(form[key]);
  return fields;
}

/** A four-digit PIN from the secure random source, 1000 to 9999. */
export function drawPin(): string {
  const word = new Uint32Array(1);
  // Rejection sampling keeps the 9000 values equally likely.
  const limit = Math.floor(0x1_0000_0000 / 9000) * 9000;
  do crypto.getRandomValues(word);
  while (word[0] >= limit);
  return String(1000 + (word[0] % 9000));
}
