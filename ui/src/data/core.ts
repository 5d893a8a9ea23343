// The domain core, a WebAssembly module behind a flat C boundary: JSON text in, JSON text out, one
// response buffer that we copy out and release. Loaded once per page.
import { hmac } from '@noble/hashes/hmac.js';
import { sha1 } from '@noble/hashes/legacy.js';
import { pbkdf2 } from '@noble/hashes/pbkdf2.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { formatAmount } from '../frame/currency/format';

const API_VERSION = 1;

/** What the core calls back into: crypto, logging, clock and amount formatting. */
export interface CoreHost {
  randomBytes(out: Uint8Array): void;
  pbkdf2Sha256(password: Uint8Array, salt: Uint8Array, iterations: number, length: number): Uint8Array;
  hmacSha1(key: Uint8Array, message: Uint8Array): Uint8Array;
  log(level: number, text: string): void;
  nowMs?(): number;
  formatAmount?(rupees: number): string;
}

export interface CoreModuleArgs {
  svHost: CoreHost;
  wasmBinary?: Uint8Array;
}

/** The exports of the module that this client uses. */
export interface CoreModule {
  HEAPU8: Uint8Array;
  _sv_api_version(): number;
  _sv_call(operation: number, argsJson: number): number;
  _sv_open_image(image: number, length: number, pinsJson: number): number;
  _sv_open_new(withDemoProducts: number, pinsJson: number): number;
  _sv_export_image(): number;
  _sv_take_pages(): number;
  _sv_response(): number;
  _sv_release(): void;
  _malloc(size: number): number;
  _free(pointer: number): void;
  stringToUTF8(text: string, pointer: number, maxBytes: number): void;
  lengthBytesUTF8(text: string): number;
  UTF8ToString(pointer: number): string;
}

export type CoreFactory = (args: CoreModuleArgs) => Promise<CoreModule>;

/** The installation's initial PINs, as verifiers only. */
export interface InitialPinVerifiers {
  owner: string;
  admin: string;
  cashier: string;
}

type Envelope<T> = { ok: true; result: T; save: boolean } | { ok: false; error: string; save: boolean };

const utf8 = new TextDecoder();

export const coreHost: CoreHost = {
  randomBytes: (out) => {
    // getRandomValues fills at most 64 KiB per call.
    for (let i = 0; i < out.length; i += 65536) crypto.getRandomValues(out.subarray(i, i + 65536));
  },
  pbkdf2Sha256: (password, salt, iterations, length) =>
    pbkdf2(sha256, password, salt, { c: iterations, dkLen: length }),
  hmacSha1: (key, message) => hmac(sha1, key, message),
  log: (level, text) => {
    if (level >= 2) console.error(text);
    else if (level === 1) console.warn(text);
    else console.info(text);
  },
  // Notes and messages the core writes follow the display currency, with paise.
  formatAmount: (rupees) => formatAmount(rupees, { legacyDecimals: 2 }),
};

type CoreGlobal = typeof globalThis & { createStorvaneCore?: CoreFactory };

// In a page the engine loader is a classic script that defines the factory as a global.
async function pageFactory(): Promise<CoreFactory> {
  const g = globalThis as CoreGlobal;
  if (!g.createStorvaneCore && typeof document !== 'undefined' && document.readyState !== 'complete') {
    await new Promise((resolve) => window.addEventListener('load', resolve, { once: true }));
  }
  if (!g.createStorvaneCore) throw new Error('The database engine loader is missing');
  return g.createStorvaneCore;
}

let loader: () => Promise<{ factory: CoreFactory; extraArgs?: Partial<CoreModuleArgs> }> = async () => ({
  factory: await pageFactory(),
});
let loading: Promise<CoreModule> | null = null;

/** Outside a page (tests, tools) the caller says where the factory and the module bytes come from. */
export function configureCoreLoader(factory: CoreFactory, extraArgs: Partial<CoreModuleArgs> = {}): void {
  loader = async () => ({ factory, extraArgs });
  loading = null;
}

export function loadCore(): Promise<CoreModule> {
  loading ??= (async () => {
    const { factory, extraArgs } = await loader();
    const mod = await factory({ ...extraArgs, svHost: coreHost });
    const version = mod._sv_api_version();
    if (version !== API_VERSION) throw new Error(`Database engine version ${version} is not supported`);
    return mod;
  })();
  return loading;
}

let saveRequested: () => void = () => {};

/** The persistence layer hears here that the core changed something worth saving. */
export function onSaveRequested(handler: () => void): void {
  saveRequested = handler;
}

function withString<R>(mod: CoreModule, text: string, use: (pointer: number) => R): R {
  const size = mod.lengthBytesUTF8(text) + 1;
  const pointer = mod._malloc(size);
  try {
    mod.stringToUTF8(text, pointer, size);
    return use(pointer);
  } finally {
    mod._free(pointer);
  }
}

// Copies the response out before releasing it; HEAPU8 is read afresh since memory may have grown.
function takeResponse(mod: CoreModule, length: number): Uint8Array {
  const start = mod._sv_response();
  const bytes = mod.HEAPU8.slice(start, start + length);
  mod._sv_release();
  return bytes;
}

function readEnvelope<T>(mod: CoreModule, length: number): Envelope<T> {
  return JSON.parse(utf8.decode(takeResponse(mod, length))) as Envelope<T>;
}

function settle<T>(envelope: Envelope<T>): T {
  if (envelope.save) saveRequested();
  if (!envelope.ok) throw new Error(envelope.error);
  return envelope.result;
}

export async function callCore<T>(operation: string, ...args: unknown[]): Promise<T> {
  const mod = await loadCore();
  const length = withString(mod, operation, (op) =>
    withString(mod, JSON.stringify(args), (json) => mod._sv_call(op, json)),
  );
  return settle(readEnvelope<T>(mod, length));
}

/** Opens the database over a stored image; rejects with the engine's message when it cannot. */
export async function openImage(image: Uint8Array, pins: InitialPinVerifiers): Promise<void> {
  const mod = await loadCore();
  const length = withString(mod, JSON.stringify(pins), (pinsJson) => {
    const pointer = mod._malloc(Math.max(image.length, 1));
    try {
      mod.HEAPU8.set(image, pointer);
      return mod._sv_open_image(pointer, image.length, pinsJson);
    } finally {
      mod._free(pointer);
    }
  });
  settle(readEnvelope<null>(mod, length));
}

export async function openNew(withDemoProducts: boolean, pins: InitialPinVerifiers): Promise<void> {
  const mod = await loadCore();
  const length = withString(mod, JSON.stringify(pins), (pinsJson) =>
    mod._sv_open_new(withDemoProducts ? 1 : 0, pinsJson),
  );
  settle(readEnvelope<null>(mod, length));
}

/** Serialises the open database; synchronous once the module is loaded, so it captures this moment. */
export function exportImage(mod: CoreModule): Uint8Array {
  const length = mod._sv_export_image();
  if (length < 0) {
    const message = mod.UTF8ToString(mod._sv_response());
    mod._sv_release();
    throw new Error(message);
  }
  return takeResponse(mod, length);
}

/**
 * The pages written by commits since the last take, as one page batch (newest bytes of each page),
 * or null when nothing changed. Synchronous, so it captures this moment.
 */
export function takePages(mod: CoreModule): Uint8Array | null {
  const length = mod._sv_take_pages();
  if (length < 0) {
    const message = mod.UTF8ToString(mod._sv_response());
    mod._sv_release();
    throw new Error(message);
  }
  return length === 0 ? null : takeResponse(mod, length);
}
