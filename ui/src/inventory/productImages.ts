// Product pictures live outside the SQLite image, in their own indexed database, shrunk so that
// lists full of thumbnails stay light. A product row holds only the picture's key.
import { withIdb, type IdbSchema } from '../data/idb';

export const IMAGE_DB_NAME = 'storvane-images';
export const IMAGE_DB_VERSION = 1;
export const IMAGE_STORE = 'product-images';

export const MAX_IMAGE_WIDTH = 400;
export const MAX_IMAGE_HEIGHT = 400;
export const JPEG_QUALITY = 0.7;
export const MAX_UPLOAD_BYTES = 5 * 1024 * 1024;

export const IMAGE_TOO_LARGE = 'Image too large (max 5MB)';
export const NOT_AN_IMAGE = 'Only image files allowed';

interface ImageRecord {
  key: string;
  blob: Blob;
}

/** 24 lowercase hex characters from 12 secure random bytes; a product keeps its key for life. */
export function newImageKey(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(12));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** Why a chosen file is refused before anything is stored, or null when it may be uploaded. */
export function imageFileProblem(file: Blob): string | null {
  if (file.size > MAX_UPLOAD_BYTES) return IMAGE_TOO_LARGE;
  if (!file.type.startsWith('image/')) return NOT_AN_IMAGE;
  return null;
}

/** The stored size of a picture: within 400 × 400, proportions kept, each side rounded. */
export function shrunkSize(width: number, height: number): { width: number; height: number } {
  if (width <= MAX_IMAGE_WIDTH && height <= MAX_IMAGE_HEIGHT) return { width, height };
  const scale = Math.min(MAX_IMAGE_WIDTH / width, MAX_IMAGE_HEIGHT / height);
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

interface DecodedImage {
  source: CanvasImageSource;
  width: number;
  height: number;
  release(): void;
}

async function decodeImage(file: Blob): Promise<DecodedImage> {
  if (typeof createImageBitmap === 'function') {
    try {
      const bitmap = await createImageBitmap(file);
      return { source: bitmap, width: bitmap.width, height: bitmap.height, release: () => bitmap.close() };
    } catch {
      // Some engines decode only raster formats this way (not SVG); the image element does more.
    }
  }
  const url = URL.createObjectURL(file);
  try {
    const img = new Image();
    img.src = url;
    await img.decode();
    return { source: img, width: img.naturalWidth, height: img.naturalHeight, release: () => {} };
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** Re-encodes a picture as JPEG at quality 0.7, no larger than 400 × 400. */
export async function shrinkImage(file: Blob): Promise<Blob> {
  let decoded: DecodedImage;
  try {
    decoded = await decodeImage(file);
  } catch {
    throw new Error('Failed to decode image');
  }
  try {
    const { width, height } = shrunkSize(decoded.width, decoded.height);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('Failed to encode image');
    context.drawImage(decoded.source, 0, 0, width, height);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', JPEG_QUALITY));
    if (!blob || blob.size === 0) throw new Error('Failed to encode image');
    return blob;
  } finally {
    decoded.release();
  }
}

const IMAGE_SCHEMA: IdbSchema = {
  name: IMAGE_DB_NAME,
  version: IMAGE_DB_VERSION,
  upgrade: (db) => {
    if (!db.objectStoreNames.contains(IMAGE_STORE)) db.createObjectStore(IMAGE_STORE, { keyPath: 'key' });
  },
};

// One transaction per call; it settles when the transaction completes (not when the request
// succeeds), so a save reported done is committed. The database closes either way.
async function withStore<T>(mode: IDBTransactionMode, use: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const request = await withIdb(IMAGE_SCHEMA, IMAGE_STORE, mode, (tx) => use(tx.objectStore(IMAGE_STORE)));
  return request.result;
}

/** Shrinks and stores the picture under the key, replacing any picture stored there before. */
export async function saveProductImage(key: string, file: Blob): Promise<string> {
  const problem = imageFileProblem(file);
  if (problem) throw new Error(problem);
  const blob = await shrinkImage(file);
  const record: ImageRecord = { key, blob };
  await withStore('readwrite', (store) => store.put(record));
  return key;
}

// One displayable address per key: the previous one is released before a new one is made.
const addresses = new Map<string, string>();

/** A displayable address of the stored picture, or null when there is none or reading fails. */
export async function loadProductImage(key: string): Promise<string | null> {
  if (!key) return null;
  try {
    const record = await withStore('readonly', (store) => store.get(key) as IDBRequest<ImageRecord | undefined>);
    if (!record?.blob) return null;
    const previous = addresses.get(key);
    if (previous) URL.revokeObjectURL(previous);
    const url = URL.createObjectURL(record.blob);
    addresses.set(key, url);
    return url;
  } catch (err) {
    console.warn('[images] The picture could not be read:', err);
    return null;
  }
}

/** Removes the picture stored under the key. */
export async function deleteProductImage(key: string): Promise<void> {
  await withStore('readwrite', (store) => store.delete(key));
}

/** The stored (shrunk) picture itself, or null; for checks and exports that need the bytes. */
export async function readProductImageBlob(key: string): Promise<Blob | null> {
  const record = await withStore('readonly', (store) => store.get(key) as IDBRequest<ImageRecord | undefined>);
  return record?.blob ?? null;
}

/** A stored picture as a backup carries it: its key and the JPEG's bytes. */
export interface PictureBytes {
  key: string;
  bytes: Uint8Array;
}

/** Every stored picture, for a backup; none when the picture database is empty or missing. */
export async function readAllProductImages(): Promise<PictureBytes[]> {
  const records = await withStore('readonly', (store) => store.getAll() as IDBRequest<ImageRecord[]>);
  const pictures: PictureBytes[] = [];
  for (const record of records) {
    if (!record?.blob) continue;
    pictures.push({ key: record.key, bytes: new Uint8Array(await record.blob.arrayBuffer()) });
  }
  return pictures;
}

/** Stores the pictures of a restored backup in one transaction, replacing those under the same keys. */
export async function writeProductImages(pictures: readonly PictureBytes[]): Promise<void> {
  if (pictures.length === 0) return;
  await withIdb(IMAGE_SCHEMA, IMAGE_STORE, 'readwrite', (tx) => {
    const store = tx.objectStore(IMAGE_STORE);
    for (const { key, bytes } of pictures) {
      const record: ImageRecord = { key, blob: new Blob([bytes as BlobPart], { type: 'image/jpeg' }) };
      store.put(record);
    }
  });
}
