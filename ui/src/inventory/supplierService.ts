// Suppliers: removed ones are deactivated, never deleted, so their orders keep their name.
import { callCore } from '../data/core';

/** A `suppliers` row as `getActiveSuppliers` returns it. */
export interface Supplier {
  id: number;
  name: string;
  contact_person: string | null;
  phone: string;
  email: string | null;
  address: string | null;
  /** The stored GSTIN, else the older `gst_number`, else empty text. */
  gstin: string;
  gst_number: string | null;
  is_active: number;
  created_at: string;
  updated_at: string;
}

/** What `addSupplier` inserts; absent texts are stored empty. */
export interface NewSupplier {
  name: string;
  phone: string;
  contact_person?: string | null;
  email?: string | null;
  address?: string | null;
  gstin?: string | null;
  /** 0 adds the supplier removed; anything else, or none, active. */
  is_active?: number;
}

/** The fields `updateSupplier` writes; other keys of a record (such as a whole row) are ignored. */
export type SupplierChanges = Partial<Supplier>;

export const getActiveSuppliers = () => callCore('getActiveSuppliers');
/** Fails naming the supplier that already has the phone, a removed one included. */
export const addSupplier = (supplier: NewSupplier) => callCore('addSupplier', supplier);
export const updateSupplier = (id: number, changes: SupplierChanges) => callCore('updateSupplier', id, changes);
export const deactivateSupplier = (id: number) => callCore('deactivateSupplier', id);
