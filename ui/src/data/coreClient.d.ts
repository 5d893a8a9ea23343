// Types of coreClient.js, the one client of the core's flat boundary.

export const API_VERSION: 2;

/** What the core calls back into: crypto, logging, clock and amount formatting. */
export interface CorePorts {
  randomBytes(out: Uint8Array): void;
  pbkdf2Sha256(password: Uint8Array, salt: Uint8Array, iterations: number, length: number): Uint8Array;
  hmacSha1(key: Uint8Array, message: Uint8Array): Uint8Array;
  log(level: number, text: string): void;
  nowMs?(): number;
  formatAmount?(rupees: number): string;
}

/** What the module factory takes: the ports, and under Node the module bytes. */
export interface CoreModuleArgs {
  svPorts: CorePorts;
  wasmBinary?: Uint8Array;
}

/** The exports of the module that the client uses. */
export interface CoreModule {
  HEAPU8: Uint8Array;
  _sv_api_version(): number;
  _sv_call(operation: number, argsJson: number): number;
  _sv_image_buffer(length: number): number;
  _sv_open_image(pinsJson: number): number;
  _sv_open_new(withDemoProducts: number, pinsJson: number): number;
  _sv_check_backup_image(): number;
  _sv_export_image(): number;
  _sv_take_pages(): number;
  _sv_response(): number;
  _sv_release(): void;
  _malloc(size: number): number;
  _free(pointer: number): void;
  lengthBytesUTF8(text: string): number;
  UTF8ToString(pointer: number): string;
}

export type CoreFactory = (args: CoreModuleArgs) => Promise<CoreModule>;

/** Every answer but an image: the result or the engine's message, and whether to save. */
export type Envelope<T> = { ok: true; result: T; save: boolean } | { ok: false; error: string; save: boolean };

/** The answer of opening a database: no result, only success or the engine's message. */
export type OpenEnvelope = { ok: true; save: boolean } | { ok: false; error: string; save: boolean };

export interface CoreClient {
  readonly module: CoreModule;
  apiVersion(): number;
  /** One operation by name with its positional arguments. */
  call(operation: string, args?: readonly unknown[]): Envelope<unknown>;
  openNew(withDemoProducts: boolean, pins: unknown): OpenEnvelope;
  openImage(image: Uint8Array, pins: unknown): OpenEnvelope;
  /** Null when the image may replace the database, else the refusal; the open database is untouched. */
  checkBackupImage(image: Uint8Array): Envelope<string | null>;
  /** The open database as an image; throws with the engine's message. */
  exportImage(): Uint8Array;
  /** The pages commits changed since the last take, as one page batch, or null; throws on failure. */
  takePages(): Uint8Array | null;
}

export function createCoreClient(mod: CoreModule): CoreClient;

export function resultOf<T>(envelope: Envelope<T>): T;
export function resultOf(envelope: OpenEnvelope): undefined;
