import { callCore } from './core';

export interface SettingRow {
  key: string;
  value: string | null;
}

export const getSettings = () => callCore('getSettings');
/** `actingUser` (a user id) is who changed it, for the audit row; left out, the core records SYSTEM. */
export const setSetting = (key: string, value: string, actingUser?: number) =>
  actingUser === undefined ? callCore('setSetting', key, value) : callCore('setSetting', key, value, actingUser);
