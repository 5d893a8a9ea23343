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

/** `locked_seconds` above 0: the door is shut for that long (nothing was checked, or this try shut it). */
export interface SignInAnswer {
  user: SignedInUser | null;
  locked_seconds: number;
}
export interface CodeAnswer {
  accepted: boolean | null;
  locked_seconds: number;
}
export interface SupervisorAnswer {
  approver: SignedInUser | null;
  locked_seconds: number;
}

export const PIN_IN_USE = 'That PIN is already in use. Choose another.';
export const signInLockText = (seconds: number) => `Too many wrong PINs. Try again in ${seconds} s.`;
export const supervisorLockText = (seconds: number) => `Too many wrong supervisor PINs. Try again in ${seconds} s.`;

export const findUserByPin = (pin: string) => callCore('findUserByPin', pin);
export const listUsers = () => callCore('listUsers');
export const createUser = (username: string, pin: string, role: Role, actorId: number) =>
  callCore('createUser', username, pin, role, actorId);
export const changePin = (userId: number, pin: string, actorId: number) => callCore('changePin', userId, pin, actorId);
export const changeRole = (userId: number, role: Role, actorId: number) =>
  callCore('changeRole', userId, role, actorId);
export const deleteUser = (userId: number, actorId: number) => callCore('deleteUser', userId, actorId);
export const changeOwnPin = (userId: number, currentPin: string, newPin: string) =>
  callCore('changeOwnPin', userId, currentPin, newPin);
export const getSessionUser = (userId: number) => callCore('getSessionUser', userId);

export const signIn = (pin: string) => callCore('signIn', pin);
export const signInCode = (userId: number, code: string) => callCore('signInCode', userId, code);
export const signInRecoveryCode = (userId: number, code: string) => callCore('signInRecoveryCode', userId, code);
export const signInLockSeconds = () => callCore('signInLockSeconds');
export const supervisorLockSeconds = () => callCore('supervisorLockSeconds');
export const approveBySupervisorPin = (pin: string, requesterId: number | null, what: string) =>
  callCore('approveBySupervisorPin', pin, requesterId, what);
export const approveAsSignedIn = (userId: number, what: string) => callCore('approveAsSignedIn', userId, what);

export const isManager = (role: string | undefined | null): boolean => role === 'ADMIN' || role === 'SUPERADMIN';
