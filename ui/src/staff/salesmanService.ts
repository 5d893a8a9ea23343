// Salesmen: the staff bills are attributed to for commission. Records, not users: they never
// sign in, and their PIN is kept only as a verifier.
import { callCore } from '../data/core';

/** A `salesmen` row as the core returns it; the PIN verifier does not leave the core. */
export interface Salesman {
  id: number;
  name: string;
  phone: string | null;
  base_salary: number | null;
  default_commission_pct: number | null;
  daily_allocation_pct: number | null;
  weekly_allocation_pct: number | null;
  monthly_allocation_pct: number | null;
  yearly_allocation_pct: number | null;
  custom_order_pct: number | null;
  is_active: number;
  created_at: string;
}

/** A salesman with today's figures (voided bills left out). */
export interface SalesmanTodayStats extends Salesman {
  today_sales: number;
  today_bills: number;
  today_commission: number;
}

export interface AllocationFields {
  daily_allocation_pct?: number;
  weekly_allocation_pct?: number;
  monthly_allocation_pct?: number;
  yearly_allocation_pct?: number;
  custom_order_pct?: number;
}

export interface NewSalesman extends AllocationFields {
  name: string;
  phone: string;
  /** Four digits; the core draws one when absent. */
  pin?: string;
  base_salary: number;
  default_commission_pct: number;
}

export type SalesmanChanges = Partial<NewSalesman> & { is_active?: number };

export const getActiveSalesmen = () => callCore('getActiveSalesmen');
export const addSalesman = (record: NewSalesman) => callCore('addSalesman', record);
export const updateSalesman = (id: number, changes: SalesmanChanges) => callCore('updateSalesman', id, changes);
export const deactivateSalesman = (id: number) => callCore('deactivateSalesman', id);
export const getSalesmenTodayStats = () => callCore('getSalesmenTodayStats');
