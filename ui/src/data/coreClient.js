// The one client of the core's flat boundary (core/api/c_api.h): text is written into the
// module's memory, the answer is copied out of the one response buffer, which is then released.
// Plain JavaScript with no imports, so the interface, the WebAssembly tests under Node and the
// benchmark pages all run this same file.

/** The boundary version this client speaks; a module of another version is refused. */
export const API_VERSION = 2;

const decoder = new TextDecoder();
const encoder = new TextEncoder();
// Up to this many UTF-16 units a text gets room for three bytes each (the most one unit takes)
// and is encoded in one pass; a longer one is measured first, so it takes no more room than it needs.
const ONE_PASS_UNITS = 1 << 16;

/** The client over a loaded module; every answer except an image is an envelope. */
export function createCoreClient(mod) {
  // Each text as a NUL-ended UTF-8 copy in the module, freed once `use` returns. The engine's
  // encoder writes it; the runtime's own helpers walked it twice a character at a time in
  // JavaScript, several per cent of a sale in a profile.
  const withTexts = (texts, use) => {
    const pointers = [];
    try {
      for (const text of texts) {
        const room = text.length <= ONE_PASS_UNITS ? text.length * 3 : mod.lengthBytesUTF8(text);
        const pointer = mod._malloc(room + 1);
        if (!pointer) throw new Error('Not enough memory for the request');
        pointers.push(pointer);
        // HEAPU8 read after the allocation, which may have grown the memory.
        const { written } = encoder.encodeInto(text, mod.HEAPU8.subarray(pointer, pointer + room));
        mod.HEAPU8[pointer + written] = 0;
      }
      return use(...pointers);
    } finally {
      for (const pointer of pointers) mod._free(pointer);
    }
  };
  // Copied out before the release; HEAPU8 is read afresh, since memory may have grown.
  const take = (length) => {
    const start = mod._sv_response();
    const bytes = mod.HEAPU8.slice(start, start + length);
    mod._sv_release();
    return bytes;
  };
  const envelope = (length) => JSON.parse(decoder.decode(take(length)));
  // A byte answer's length, or its error text thrown (the buffer then holds the message).
  const bytesOrThrow = (length) => {
    if (length >= 0) return length;
    const message = mod.UTF8ToString(mod._sv_response());
    mod._sv_release();
    throw new Error(message);
  };

  return {
    module: mod,
    apiVersion: () => mod._sv_api_version(),
    call: (operation, args = []) =>
      withTexts([operation, JSON.stringify(args)], (op, json) => envelope(mod._sv_call(op, json))),
    openNew: (withDemoProducts, pins) =>
      withTexts([JSON.stringify(pins)], (json) => envelope(mod._sv_open_new(withDemoProducts ? 1 : 0, json))),
    // The image is written straight into the buffer the database then keeps as its own.
    openImage: (image, pins) => {
      const buffer = mod._sv_image_buffer(image.length);
      if (!buffer) throw new Error('Not enough memory to open the database');
      mod.HEAPU8.set(image, buffer);
      return withTexts([JSON.stringify(pins)], (json) => envelope(mod._sv_open_image(json)));
    },
    // A file offered for restore, checked in a connection of its own: the envelope's result is
    // null when it may replace the database, else the refusal in words for the person restoring.
    checkBackupImage: (image) => {
      const buffer = mod._sv_image_buffer(image.length);
      if (!buffer) throw new Error('Not enough memory to check the file');
      mod.HEAPU8.set(image, buffer);
      return envelope(mod._sv_check_backup_image());
    },
    // Synchronous, so the image is the database as it stands at this moment.
    exportImage: () => take(bytesOrThrow(mod._sv_export_image())),
    // The pages commits changed since the last take as one batch, or null when nothing changed.
    // Synchronous, so the batch ends at this moment.
    takePages: () => {
      const length = bytesOrThrow(mod._sv_take_pages());
      return length === 0 ? null : take(length);
    },
  };
}

/** The envelope's result, or its error thrown with the engine's own message. */
export function resultOf(envelope) {
  if (!envelope.ok) throw new Error(envelope.error);
  return envelope.result;
}
