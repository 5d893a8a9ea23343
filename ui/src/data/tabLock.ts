// In a browser every tab of the site would open its own copy of the database and write over the
// others' changes. One tab holds it at a time, through a Web Lock; another tab may ask the holder
// to let go (a BroadcastChannel message), and the holder stops its writes before it does.

export const DATABASE_LOCK = 'storvane-database';
const CHANNEL = 'storvane-database';
const RELEASE = 'release';

/** held: this tab has the database; busy: another tab has it; unsupported: no Web Locks here. */
export type Claim = 'held' | 'busy' | 'unsupported';

/** Runs when another tab asks for the database; the lock goes once it has finished. */
export type HandOver = () => Promise<void>;

export function tabLocksAvailable(): boolean {
  return (
    typeof navigator !== 'undefined' &&
    typeof navigator.locks?.request === 'function' &&
    typeof BroadcastChannel !== 'undefined'
  );
}

/** How long a start waits for the lock before it says another tab has it. */
export const CLAIM_WAIT_MS = 1500;

// Holds the lock until another tab asks for it and `handOver` has finished. Resolves true once
// held, false when `signal` gave up waiting for it.
function hold(handOver: HandOver, signal?: AbortSignal): Promise<boolean> {
  return new Promise<boolean>((resolve, reject) => {
    navigator.locks
      .request(DATABASE_LOCK, signal ? { signal } : {}, async () => {
        const channel = new BroadcastChannel(CHANNEL);
        await new Promise<void>((letGo) => {
          channel.onmessage = (event: MessageEvent) => {
            if ((event.data as { type?: unknown } | null)?.type !== RELEASE) return;
            channel.close();
            handOver()
              .catch((err) => console.error('[DB] Handing the database over failed:', err))
              .finally(letGo);
          };
          resolve(true);
        });
      })
      .catch((err: unknown) => {
        if (signal?.aborted) resolve(false);
        else reject(err instanceof Error ? err : new Error(String(err)));
      });
  });
}

/**
 * Takes the database for this tab if no other tab holds it. It waits a moment: after a reload the
 * page that went may still hold the lock briefly.
 */
export async function claimDatabase(handOver: HandOver): Promise<Claim> {
  if (!tabLocksAvailable()) return 'unsupported';
  const giveUp = new AbortController();
  const timer = setTimeout(() => giveUp.abort(), CLAIM_WAIT_MS);
  try {
    return (await hold(handOver, giveUp.signal)) ? 'held' : 'busy';
  } finally {
    clearTimeout(timer);
  }
}

/** Asks the tab holding the database to let go, and resolves once this tab holds it. */
export async function takeOverDatabase(handOver: HandOver): Promise<void> {
  const waiting = hold(handOver);
  const channel = new BroadcastChannel(CHANNEL);
  channel.postMessage({ type: RELEASE });
  channel.close();
  await waiting;
}
