import { callCore } from '../data/core';

export const makeInitialPins = (owner: string, admin: string, cashier: string) =>
  callCore('makeInitialPins', owner, admin, cashier);
