// Staff accounts in the core. PINs pass through to the core and are never kept or logged here.
import { callCore } from '../data/core';

export type Role = 'SUPERADMIN' | 'ADMIN' | 'CASHIER';

/** What the session holds of a user: never the PIN, its verifier or the two-factor secret. */
export interface SignedInUser {
  id: number;
  username: string;
  // Any role text the database holds; accounts made here carry one of Role.
  role: string;
  totp_enrolled: number;
}

export type UserListRow = SignedInUser;

export const findUserByPin = (pin: string) => callCore('findUserByPin', pin);
export const listUsers = () => callCore('listUsers');
export const createUser = (username: string, pin: string, role: Role) => callCore('createUser', username, pin, role);
export const changePin = (userId: number, pin: string) => callCore('changePin', userId, pin);
export const changeRole = (userId: number, role: Role) => callCore('changeRole', userId, role);
export const deleteUser = (userId: number) => callCore('deleteUser', userId);

export const isManager = (role: string | undefined | null): boolean => role === 'ADMIN' || role === 'SUPERADMIN';
