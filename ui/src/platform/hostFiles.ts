// Files in the application's configuration directory, through the host's file service.
import { base64ToBytes, bytesToBase64 } from './base64';
import { invokeHost } from './host';

export async function readConfigFile(path: string): Promise<Uint8Array> {
  const data = await invokeHost('fs_read_file', { base: 'config', path });
  if (typeof data !== 'string') throw new Error(`Unexpected answer reading ${path}`);
  return base64ToBytes(data);
}

// The host replaces the file atomically and rejects on any failure.
export async function writeConfigFile(path: string, bytes: Uint8Array): Promise<void> {
  await invokeHost('fs_write_file', { base: 'config', path, data: bytesToBase64(bytes) });
}

export async function configFileExists(path: string): Promise<boolean> {
  return (await invokeHost('fs_exists', { base: 'config', path })) === true;
}
