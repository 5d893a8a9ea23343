// The customer form's fields, its checks in order, and what a failed save says.
import type { Tier } from './customerLook';
import type { Customer, CustomerFields } from './customerService';

export interface CustomerForm {
  name: string;
  phone: string;
  email: string;
  city: string;
  tier: Tier;
  dob: string;
  address: string;
}

export const EMPTY_CUSTOMER_FORM: CustomerForm = {
  name: '',
  phone: '',
  email: '',
  city: '',
  tier: 'Bronze',
  dob: '',
  address: '',
};

export function formOfCustomer(c: Customer): CustomerForm {
  const tier = (['Bronze', 'Silver', 'Gold', 'Platinum'] as const).find((t) => t === c.loyalty_tier) ?? 'Bronze';
  return {
    name: c.name ?? '',
    phone: c.phone ?? '',
    email: c.email ?? '',
    city: c.city ?? '',
    tier,
    dob: c.dob ?? '',
    address: c.address ?? '',
  };
}

/** The first failed check's message, or null when the form may be saved. */
export function customerFormProblem(form: CustomerForm): string | null {
  if (form.name.trim() === '') return 'Name is required';
  if (form.phone.trim() === '') return 'Phone is required';
  if (!/^\d{10}$/.test(form.phone)) return 'Enter a valid 10-digit phone number';
  return null;
}

/** A new customer: the form with its chosen tier, no anniversary. */
export const newCustomerFields = (form: CustomerForm): CustomerFields & { name: string } => ({
  name: form.name,
  phone: form.phone,
  email: form.email,
  dob: form.dob,
  address: form.address,
  city: form.city,
  loyalty_tier: form.tier,
});

/** An edit keeps the stored anniversary and does not change the tier. */
export const editedCustomerFields = (form: CustomerForm, stored: Customer): CustomerFields => ({
  name: form.name,
  phone: form.phone,
  email: form.email,
  address: form.address,
  city: form.city,
  dob: form.dob,
  anniversary: stored.anniversary,
});

/** What the toast says when a save fails. */
export function saveFailureText(err: unknown): string {
  const message = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
  if (message.includes('UNIQUE')) return 'Phone number already exists';
  return message || 'Action failed';
}
