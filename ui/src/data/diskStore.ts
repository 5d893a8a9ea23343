// The disk file storvane.sqlite, through the desktop host's own scheme (same origin as the page):
// the image comes and goes as a raw request or response body, and each commit's pages reach the
// file in one native SQLite transaction before the host answers. At start the window's web-process
// extension, when loaded, maps the file into the page instead of sending it through the scheme.

export const DISK_IMAGE_URL = '/__db/image';
export const DISK_PAGES_URL = '/__db/pages';
/** The host answers the image with this page's writer token; every write carries it back. */
export const WRITER_HEADER = 'X-Storvane-Writer';
/** On a missing image: the name the host kept a damaged file under at start. */
export const SET_ASIDE_HEADER = 'X-Storvane-Set-Aside';

// What came with the last read of the image: the host takes writes only from the page that read
// the image last, so a page left over from before a reload cannot write over a newer one.
let writer: string | null = null;
let setAside: string | null = null;

/** The file name the host set a damaged database file aside under at start, if it did. */
export function diskSetAsideName(): string | null {
  return setAside;
}

function takeReadInfo(token: string | null | undefined, aside: string | null | undefined): void {
  writer = token || null;
  setAside = aside || null;
}

/** The disk file exists but could not be read: it must be kept, never written over. */
export class DiskUnreadable extends Error {}

async function failureText(response: Response): Promise<string> {
  let text = '';
  try {
    text = (await response.text()).trim();
    const parsed = JSON.parse(text) as { error?: unknown };
    if (typeof parsed.error === 'string') text = parsed.error;
  } catch {
    // not JSON: the text as it came
  }
  return text || `HTTP ${response.status}`;
}

/** What the window's extension hands over with the file. */
export interface MappedInfo {
  writer?: string;
  setAside?: string;
}

/** Given by the window's web-process extension: the file's bytes, null when it does not exist. */
export type MapImage = (
  resolve: (buffer: ArrayBuffer | null, info?: MappedInfo) => void,
  reject: (reason: string) => void,
) => void;

const mapImage = (): MapImage | undefined => (globalThis as { __storvaneMapImage?: MapImage }).__storvaneMapImage;

/** Whether the start image comes mapped by the window's extension (else through the scheme). */
export function diskImageMapped(): boolean {
  return typeof mapImage() === 'function';
}

async function mapDiskImage(map: MapImage): Promise<Uint8Array | null> {
  let buffer: ArrayBuffer | null;
  try {
    buffer = await new Promise<ArrayBuffer | null>((resolve, reject) =>
      map(
        (mapped, info) => {
          takeReadInfo(info?.writer, info?.setAside);
          resolve(mapped);
        },
        (reason) => reject(new Error(String(reason))),
      ),
    );
  } catch (err) {
    throw new DiskUnreadable(err instanceof Error ? err.message : String(err));
  }
  if (buffer === null) return null;
  if (!(buffer instanceof ArrayBuffer)) throw new DiskUnreadable('the file could not be received: not a buffer');
  // Taken as it is: the core copies it once, into the buffer it keeps.
  return new Uint8Array(buffer);
}

/** The file's bytes, null when it does not exist; throws DiskUnreadable for any other outcome. */
export async function readDiskImage(): Promise<Uint8Array | null> {
  const map = mapImage();
  if (typeof map === 'function') return mapDiskImage(map);
  let response: Response;
  try {
    response = await fetch(DISK_IMAGE_URL, { cache: 'no-store' });
  } catch (err) {
    throw new DiskUnreadable(`the host did not answer: ${err instanceof Error ? err.message : String(err)}`);
  }
  takeReadInfo(response.headers.get(WRITER_HEADER), response.headers.get(SET_ASIDE_HEADER));
  if (response.status === 404) return null;
  if (!response.ok) throw new DiskUnreadable(await failureText(response));
  try {
    return new Uint8Array(await response.arrayBuffer());
  } catch (err) {
    throw new DiskUnreadable(`the file could not be received: ${err instanceof Error ? err.message : String(err)}`);
  }
}

async function post(url: string, body: Uint8Array): Promise<void> {
  const headers: Record<string, string> = { 'Content-Type': 'application/octet-stream' };
  if (writer) headers[WRITER_HEADER] = writer;
  const response = await fetch(url, {
    method: 'POST',
    headers,
    body: body as BodyInit,
  });
  if (!response.ok) throw new Error(await failureText(response));
}

/** Writes a page batch into the file; resolves once the host has committed and checked it. */
export const writeDiskPages = (batch: Uint8Array): Promise<void> => post(DISK_PAGES_URL, batch);

/** Replaces the file with a whole image (written aside, flushed, renamed by the host). */
export const writeDiskImage = (image: Uint8Array): Promise<void> => post(DISK_IMAGE_URL, image);

type Done = (written: boolean) => void;

interface Pending {
  batch: Uint8Array;
  done: Done;
}

/**
 * Sends page batches to the host one at a time, in the order the commits made them. After any
 * failure, or when the file does not hold the open database, the next write is a whole image,
 * which also covers every batch taken before it was made.
 */
export class DiskWriter {
  private queue: Pending[] = [];
  private imageWaiters: Done[] = [];
  private running: Promise<void> | null = null;
  private needsImage: boolean;
  private lastWritten: Promise<boolean> = Promise.resolve(true);

  constructor(
    private readonly exportImage: () => Uint8Array,
    inSync: boolean,
    private readonly io = { pages: writeDiskPages, image: writeDiskImage },
  ) {
    this.needsImage = !inSync;
  }

  /** Queues one commit's pages; resolves true once they (or an image holding them) are on disk. */
  push(batch: Uint8Array): Promise<boolean> {
    let done: Done = () => {};
    const written = new Promise<boolean>((resolve) => (done = resolve));
    // Queued even when an image is due: the image made next covers it, while one already being
    // written does not.
    this.queue.push({ batch, done });
    this.lastWritten = written;
    this.kick();
    return written;
  }

  /** Resolves once every change pushed so far is on disk: true when it got there. */
  durable(): Promise<boolean> {
    if (this.needsImage && !this.running) {
      const written = new Promise<boolean>((resolve) => this.imageWaiters.push(resolve));
      this.lastWritten = written;
      this.kick();
      return written;
    }
    return this.lastWritten;
  }

  /** A whole image goes next (for example after the database was rebuilt by VACUUM). */
  resync(): Promise<boolean> {
    this.needsImage = true;
    return this.durable();
  }

  get busy(): boolean {
    return this.running !== null;
  }

  /** Resolves when nothing is queued or being written. */
  async settle(): Promise<void> {
    while (this.running) await this.running;
  }

  private kick(): void {
    if (this.running) return;
    // Marked running before any of the loop runs: making an image takes pages, which pushes.
    this.running = Promise.resolve()
      .then(() => this.run())
      .finally(() => {
        this.running = null;
        // A batch pushed after the loop's last look, before this point, still goes out.
        if (this.queue.length > 0 || this.imageWaiters.length > 0) this.kick();
      });
  }

  private async run(): Promise<void> {
    for (;;) {
      if (this.needsImage) {
        let image: Uint8Array | null = null;
        let failure: unknown = null;
        try {
          image = this.exportImage();
        } catch (err) {
          failure = err;
        }
        // The image holds every batch queued until now (including any its making took): those
        // need not be sent.
        const waiters = [...this.imageWaiters.splice(0), ...this.queue.splice(0).map((p) => p.done)];
        let written = false;
        try {
          if (!image) throw failure;
          await this.io.image(image);
          console.info('[DB] Saved to disk');
          this.needsImage = false;
          written = true;
        } catch (err) {
          console.error('[DB] Disk save failed:', err);
        }
        for (const done of waiters) done(written);
        if (!written) {
          // Nothing more can reach the file until an image does; the next change tries again.
          for (const p of this.queue.splice(0)) p.done(false);
          return;
        }
        continue;
      }
      const next = this.queue.shift();
      if (!next) return;
      try {
        await this.io.pages(next.batch);
        next.done(true);
      } catch (err) {
        console.error('[DB] Disk page write failed, writing the whole file instead:', err);
        this.needsImage = true;
        this.imageWaiters.push(next.done);
      }
    }
  }
}
