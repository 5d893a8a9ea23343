import { callCore } from './core';

export interface SettingRow {
  key: string;
  value: string | null;
}

export const getSettings = () => callCore('getSettings');
export const setSetting = (key: string, value: string) => callCore('setSetting', key, value);
