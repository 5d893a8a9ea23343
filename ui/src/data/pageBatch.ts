// A page batch: the database pages one or more commits wrote, as the core hands them over. The same
// bytes go to the host (request body) and into the IndexedDB page log. Little-endian:
//   0 "SVPB" · 4 version · 8 page size · 12 database size in pages · 16 page count
//   20 sequence (u64) · 28 CRC-32 of the page records · 32 { page number (u32), page bytes } × count

export const BATCH_MAGIC = 0x42505653; // "SVPB" read as a little-endian u32
export const BATCH_VERSION = 1;
export const BATCH_HEADER = 32;

export interface PageBatch {
  pageSize: number;
  dbPages: number;
  count: number;
  sequence: number;
  bytes: Uint8Array;
}

let crcTable: Uint32Array | null = null;

/** CRC-32 with the IEEE polynomial, as zlib computes it. */
export function crc32(bytes: Uint8Array): number {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

/** Reads and checks a batch's header and checksum; throws on anything malformed. */
export function parseBatch(bytes: Uint8Array): PageBatch {
  if (bytes.length < BATCH_HEADER) throw new Error('page batch is shorter than its header');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (view.getUint32(0, true) !== BATCH_MAGIC) throw new Error('not a page batch');
  const version = view.getUint32(4, true);
  if (version !== BATCH_VERSION) throw new Error(`page batch version ${version} is not supported`);
  const pageSize = view.getUint32(8, true);
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) !== 0) {
    throw new Error(`page batch has an impossible page size ${pageSize}`);
  }
  const dbPages = view.getUint32(12, true);
  const count = view.getUint32(16, true);
  if (bytes.length !== BATCH_HEADER + count * (4 + pageSize))
    throw new Error('page batch length does not match its count');
  const sequence = Number(view.getBigUint64(20, true));
  if (crc32(bytes.subarray(BATCH_HEADER)) !== view.getUint32(28, true)) throw new Error('page batch checksum mismatch');
  for (let i = 0; i < count; i++) {
    const pgno = view.getUint32(BATCH_HEADER + i * (4 + pageSize), true);
    if (pgno < 1 || pgno > dbPages)
      throw new Error(`page batch holds page ${pgno} outside a database of ${dbPages} pages`);
  }
  return { pageSize, dbPages, count, sequence, bytes };
}

/** Builds a batch; the core makes the real ones, this serves tools and tests. */
export function encodeBatch(
  pageSize: number,
  dbPages: number,
  sequence: number,
  pages: Array<[number, Uint8Array]>,
): Uint8Array {
  const out = new Uint8Array(BATCH_HEADER + pages.length * (4 + pageSize));
  const view = new DataView(out.buffer);
  view.setUint32(0, BATCH_MAGIC, true);
  view.setUint32(4, BATCH_VERSION, true);
  view.setUint32(8, pageSize, true);
  view.setUint32(12, dbPages, true);
  view.setUint32(16, pages.length, true);
  view.setBigUint64(20, BigInt(sequence), true);
  pages.forEach(([pgno, page], i) => {
    const at = BATCH_HEADER + i * (4 + pageSize);
    view.setUint32(at, pgno, true);
    out.set(page.subarray(0, pageSize), at + 4);
  });
  view.setUint32(28, crc32(out.subarray(BATCH_HEADER)), true);
  return out;
}

/** The page size an SQLite image declares in its header (offset 16, big-endian; 1 means 65536). */
export function imagePageSize(image: Uint8Array): number {
  if (image.length < 100) throw new Error('image is shorter than its header');
  const raw = (image[16] << 8) | image[17];
  return raw === 1 ? 65536 : raw;
}

/**
 * Applies batches, oldest first, to a copy of the image: each page takes the newest bytes written
 * to it and the database takes the size the last batch declares. Pages cut off by a shrink and
 * later regrown start from zeros, as in the database that wrote them.
 */
export function applyBatches(image: Uint8Array, batches: PageBatch[]): Uint8Array {
  if (batches.length === 0) return image;
  const pageSize = imagePageSize(image);
  let pages = Math.floor(image.length / pageSize);
  let capacity = pages;
  for (const b of batches) {
    if (b.pageSize !== pageSize)
      throw new Error(`page batch of ${b.pageSize}-byte pages for an image of ${pageSize}-byte pages`);
    capacity = Math.max(capacity, b.dbPages);
  }
  const out = new Uint8Array(capacity * pageSize);
  out.set(image.subarray(0, pages * pageSize));
  for (const b of batches) {
    if (b.dbPages < pages) out.fill(0, b.dbPages * pageSize, pages * pageSize);
    pages = b.dbPages;
    for (let i = 0; i < b.count; i++) {
      const at = BATCH_HEADER + i * (4 + pageSize);
      const pgno = new DataView(b.bytes.buffer, b.bytes.byteOffset + at, 4).getUint32(0, true);
      out.set(b.bytes.subarray(at + 4, at + 4 + pageSize), (pgno - 1) * pageSize);
    }
  }
  return pages === capacity ? out : out.slice(0, pages * pageSize);
}
