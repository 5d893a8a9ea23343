import { callCore, type InitialPinVerifiers } from '../data/core';

export const makeInitialPins = (owner: string, admin: string, cashier: string) =>
  callCore<InitialPinVerifiers>('makeInitialPins', owner, admin, cashier);
