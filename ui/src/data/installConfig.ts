// The installation configuration: the initial PINs, as verifiers only. It lives apart from the
// database stores so that removing all data or a factory reset keeps it.
import { isHostPresent } from '../platform/host';
import { configFileExists, readConfigFile, writeConfigFile } from '../platform/hostFiles';
import type { InitialPinVerifiers } from './core';

export const INSTALL_FILE = 'install.json';
export const INSTALL_KEY = 'storvane_install';

interface InstallConfig {
  initialPins: InitialPinVerifiers;
}

function parse(text: string): InitialPinVerifiers | null {
  const value: unknown = JSON.parse(text);
  const pins = (value as Partial<InstallConfig> | null)?.initialPins as Record<string, unknown> | undefined;
  if (!pins) return null;
  const { owner, admin, cashier } = pins;
  if (typeof owner !== 'string' || typeof admin !== 'string' || typeof cashier !== 'string') return null;
  if (!owner || !admin || !cashier) return null;
  return { owner, admin, cashier };
}

/** The configured verifiers, or null when the installation has none (or an unusable one). */
export async function readInstallConfig(): Promise<InitialPinVerifiers | null> {
  try {
    let text: string | null;
    if (isHostPresent()) {
      text = (await configFileExists(INSTALL_FILE))
        ? new TextDecoder().decode(await readConfigFile(INSTALL_FILE))
        : null;
    } else {
      text = localStorage.getItem(INSTALL_KEY);
    }
    if (text === null) return null;
    const pins = parse(text);
    if (!pins) console.error('[App] Installation configuration has no usable initial PINs');
    return pins;
  } catch (err) {
    console.error('[App] Installation configuration could not be read:', err);
    return null;
  }
}

/** Rejects when the configuration could not be written. */
export async function writeInstallConfig(pins: InitialPinVerifiers): Promise<void> {
  const text = JSON.stringify({ initialPins: pins } satisfies InstallConfig);
  if (isHostPresent()) {
    await writeConfigFile(INSTALL_FILE, new TextEncoder().encode(text));
  } else {
    localStorage.setItem(INSTALL_KEY, text);
  }
}
