// The desktop host's command bridge. The host injects its object before any page script runs,
// so its presence is what tells the interface it runs inside the host.

export interface StorvaneHost {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

type HostGlobal = typeof globalThis & { __STORVANE_HOST__?: StorvaneHost };

export function getHost(): StorvaneHost | undefined {
  return (globalThis as HostGlobal).__STORVANE_HOST__;
}

export function isHostPresent(): boolean {
  return getHost() !== undefined;
}

export async function invokeHost(command: string, args: Record<string, unknown>): Promise<unknown> {
  const host = getHost();
  if (!host) throw new Error(`Host command ${command} is not available outside the desktop application`);
  return host.invoke(command, args);
}
