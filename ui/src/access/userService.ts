// Staff accounts in the core. PINs pass through to the core and are never kept or logged here.
import { callCore } from '../data/core';

export type Role = 'SUPERADMIN' | 'ADMIN' | 'CASHIER';

/** What the session holds of a user: never the PIN, its verifier or the two-factor secret. */
export interface SignedInUser {
  id: number;
  username: string;
  role: Role | string;
  totp_enrolled: number;
}

export type UserListRow = SignedInUser;

export const findUserByPin = (pin: string) => callCore<SignedInUser | null>('findUserByPin', pin);
export const listUsers = () => callCore<UserListRow[]>('listUsers');
export const createUser = (username: string, pin: string, role: Role) =>
  callCore<null>('createUser', username, pin, role);
export const changePin = (userId: number, pin: string) => callCore<null>('changePin', userId, pin);
export const changeRole = (userId: number, role: Role) => callCore<null>('changeRole', userId, role);
export const deleteUser = (userId: number) => callCore<null>('deleteUser', userId);

export const isManager = (role: string | undefined | null): boolean => role === 'ADMIN' || role === 'SUPERADMIN';
