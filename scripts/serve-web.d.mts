import type { Server } from 'node:http';

export function parseAiOrigins(text?: string): string[];
export function contentSecurityPolicy(ratesOrigin?: string, aiOrigins?: readonly string[]): string;
export function serveWeb(
  root: string,
  options?: { port?: number; host?: string; policy?: boolean; ratesOrigin?: string; aiOrigins?: readonly string[] },
): Promise<Server>;
