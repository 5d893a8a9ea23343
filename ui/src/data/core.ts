// The domain core, a WebAssembly module behind a flat C boundary (see coreClient.js), loaded once
// per page. `callCore` is typed by the table of operations in operations.ts.
import { hmac } from '@noble/hashes/hmac.js';
import { sha1 } from '@noble/hashes/legacy.js';
import { pbkdf2 } from '@noble/hashes/pbkdf2.js';
import { sha256 } from '@noble/hashes/sha2.js';
import {
  API_VERSION,
  createCoreClient,
  resultOf,
  type CoreClient,
  type CoreFactory,
  type CoreModule,
  type CoreModuleArgs,
  type CorePorts,
  type Envelope,
} from './coreClient.js';
import type { OperationArgs, OperationName, OperationResult } from './operations';

export type { CoreFactory, CoreModule, CoreModuleArgs, CorePorts } from './coreClient.js';

/** The installation's initial PINs, as verifiers only. */
export interface InitialPinVerifiers {
  owner: string;
  admin: string;
  cashier: string;
}

/** The ports the core calls back into in a page; the amount formatter is set at start-up. */
export const corePorts: CorePorts = {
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
};

/**
 * How amounts read in the notes and messages the core writes. The module reads the port on each
 * use, so setting it before or after the module has loaded both take effect; until it is set the
 * core writes rupees.
 */
export function setAmountFormatter(format: (rupees: number) => string): void {
  corePorts.formatAmount = format;
}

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
let loading: Promise<CoreClient> | null = null;

/** Outside a page (tests, tools) the caller says where the factory and the module bytes come from. */
export function configureCoreLoader(factory: CoreFactory, extraArgs: Partial<CoreModuleArgs> = {}): void {
  loader = async () => ({ factory, extraArgs });
  loading = null;
}

function loadClient(): Promise<CoreClient> {
  loading ??= (async () => {
    const { factory, extraArgs } = await loader();
    const client = createCoreClient(await factory({ ...extraArgs, svPorts: corePorts }));
    const version = client.apiVersion();
    if (version !== API_VERSION) throw new Error(`Database engine version ${version} is not supported`);
    return client;
  })();
  return loading;
}

export const loadCore = (): Promise<CoreModule> => loadClient().then((client) => client.module);

let saveRequested: () => void = () => {};

/** The persistence layer hears here that the core changed something worth saving. */
export function onSaveRequested(handler: () => void): void {
  saveRequested = handler;
}

// Every answer says whether the core wrote something worth saving, failed or not.
function noteSave<E extends { save: boolean }>(envelope: E): E {
  if (envelope.save) saveRequested();
  return envelope;
}

/** Runs one operation of the table; rejects with the core's own message when it fails. */
export async function callCore<K extends OperationName>(
  operation: K,
  ...args: OperationArgs<K>
): Promise<OperationResult<K>> {
  const client = await loadClient();
  return resultOf(noteSave(client.call(operation, args) as Envelope<OperationResult<K>>));
}

/** Opens the database over a stored image; rejects with the engine's message when it cannot. */
export async function openImage(image: Uint8Array, pins: InitialPinVerifiers): Promise<void> {
  resultOf(noteSave((await loadClient()).openImage(image, pins)));
}

export async function openNew(withDemoProducts: boolean, pins: InitialPinVerifiers): Promise<void> {
  resultOf(noteSave((await loadClient()).openNew(withDemoProducts, pins)));
}

/**
 * Why the image may not replace the database (words for the person restoring), or null when it
 * may: checked in a connection of its own, the open database is untouched.
 */
export async function checkBackupImage(image: Uint8Array): Promise<string | null> {
  return resultOf((await loadClient()).checkBackupImage(image));
}

/** Serialises the open database; synchronous once the module is loaded, so it captures this moment. */
export function exportImage(mod: CoreModule): Uint8Array {
  return createCoreClient(mod).exportImage();
}

/**
 * The pages written by commits since the last take, as one page batch (newest bytes of each page),
 * or null when nothing changed. Synchronous, so it captures this moment.
 */
export function takePages(mod: CoreModule): Uint8Array | null {
  return createCoreClient(mod).takePages();
}
