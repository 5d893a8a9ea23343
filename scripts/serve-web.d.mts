import type { Server } from 'node:http';

export function contentSecurityPolicy(ratesOrigin?: string): string;
export function serveWeb(
  root: string,
  options?: { port?: number; host?: string; policy?: boolean },
): Promise<Server>;
