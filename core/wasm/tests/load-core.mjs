// Loads the WebAssembly core under Node with Node's own crypto behind the ports, and speaks to it
// through the interface's own client of the flat boundary (ui/src/data/coreClient.js).
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { createHmac, pbkdf2Sync, getRandomValues } from 'node:crypto';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createCoreClient } from '../../../ui/src/data/coreClient.js';

// STORVANE_CORE_DIR points the tests at another build's folder holding storvane-core.js
// (e.g. build/wasm-debug/core).
const dir = process.env.STORVANE_CORE_DIR
  ? `${resolve(process.env.STORVANE_CORE_DIR)}/`
  : fileURLToPath(new URL('../../../build/wasm/core/', import.meta.url));
const require = createRequire(import.meta.url);

/** A fresh module instance: the client, plus the log lines its log port received. */
export async function loadCore() {
  const factory = require(dir + 'storvane-core.js');
  const logs = [];
  const mod = await factory({
    wasmBinary: readFileSync(dir + 'storvane-core.wasm'),
    svPorts: {
      randomBytes: (out) => getRandomValues(out),
      pbkdf2Sha256: (pw, salt, iterations, len) =>
        new Uint8Array(pbkdf2Sync(Buffer.from(pw), Buffer.from(salt), iterations, len, 'sha256')),
      hmacSha1: (key, msg) => new Uint8Array(createHmac('sha1', Buffer.from(key)).update(msg).digest()),
      log: (level, text) => logs.push({ level, text }),
    },
  });
  return { logs, ...createCoreClient(mod) };
}
