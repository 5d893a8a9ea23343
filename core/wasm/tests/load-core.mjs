// Loads the WebAssembly core under Node with Node's own crypto behind the ports, and wraps the
// flat boundary the way the interface's client does.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { createHmac, pbkdf2Sync, getRandomValues } from 'node:crypto';
import { fileURLToPath } from 'node:url';

const dir = fileURLToPath(new URL('../../../build/wasm/core/', import.meta.url));
const require = createRequire(import.meta.url);

export async function loadCore() {
  const factory = require(dir + 'storvane-core.js');
  const logs = [];
  const M = await factory({
    wasmBinary: readFileSync(dir + 'storvane-core.wasm'),
    svHost: {
      randomBytes: (out) => getRandomValues(out),
      pbkdf2Sha256: (pw, salt, iterations, len) =>
        new Uint8Array(pbkdf2Sync(Buffer.from(pw), Buffer.from(salt), iterations, len, 'sha256')),
      hmacSha1: (key, msg) => new Uint8Array(createHmac('sha1', Buffer.from(key)).update(msg).digest()),
      log: (level, text) => logs.push({ level, text }),
    },
  });
  const text = (s) => {
    const n = M.lengthBytesUTF8(s) + 1;
    const p = M._malloc(n);
    M.stringToUTF8(s, p, n);
    return p;
  };
  const take = (length) => {
    const bytes = M.HEAPU8.slice(M._sv_response(), M._sv_response() + length);
    M._sv_release();
    return bytes;
  };
  const envelope = (length) => JSON.parse(Buffer.from(take(length)).toString('utf8'));
  const withText = (values, fn) => {
    const ptrs = values.map(text);
    try {
      return fn(...ptrs);
    } finally {
      ptrs.forEach((p) => M._free(p));
    }
  };
  return {
    logs,
    apiVersion: () => M._sv_api_version(),
    call: (op, ...args) => withText([op, JSON.stringify(args)], (o, a) => envelope(M._sv_call(o, a))),
    openNew: (withDemo, pins) =>
      withText([JSON.stringify(pins)], (p) => envelope(M._sv_open_new(withDemo ? 1 : 0, p))),
    openImage: (bytes, pins) => {
      const data = M._malloc(Math.max(bytes.length, 1));
      M.HEAPU8.set(bytes, data);
      try {
        return withText([JSON.stringify(pins)], (p) => envelope(M._sv_open_image(data, bytes.length, p)));
      } finally {
        M._free(data);
      }
    },
    exportImage: () => {
      const n = M._sv_export_image();
      if (n < 0) {
        const message = M.UTF8ToString(M._sv_response());
        M._sv_release();
        throw new Error(message);
      }
      return take(n);
    },
    // The pages changed since the last take as one batch, or null when nothing changed.
    takePages: () => {
      const n = M._sv_take_pages();
      if (n < 0) {
        const message = M.UTF8ToString(M._sv_response());
        M._sv_release();
        throw new Error(message);
      }
      return n === 0 ? null : take(n);
    },
  };
}
