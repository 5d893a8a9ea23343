// One way into the web view's IndexedDB for every part that keeps records there: opening with an
// upgrade step, a blocked open reported instead of hanging, and transactions that settle only when
// they have completed.

export interface IdbSchema {
  name: string;
  version: number;
  /** Creates what a fresh (or older) database lacks; runs inside the version-change transaction. */
  upgrade(db: IDBDatabase, oldVersion: number): void;
}

export function openIdb(schema: IdbSchema): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(schema.name, schema.version);
    request.onupgradeneeded = (event) => schema.upgrade(request.result, event.oldVersion);
    request.onsuccess = () => {
      const db = request.result;
      // Another page asking for a newer version must not wait on us.
      db.onversionchange = () => db.close();
      resolve(db);
    };
    request.onerror = () => reject(request.error ?? new Error(`Cannot open ${schema.name}`));
    // Another page holds an older version open: fail instead of waiting without end.
    request.onblocked = () => reject(new Error(`Opening ${schema.name} is blocked by another window`));
  });
}

export interface TransactionOptions {
  /** 'strict' asks the engine to reach the disk before it reports the transaction complete. */
  durability?: 'default' | 'strict' | 'relaxed';
}

/**
 * Runs `work` in one transaction and resolves with its result once the transaction has completed;
 * rejects when it errors or aborts. `work` may issue any number of requests.
 */
export function inTransaction<T>(
  db: IDBDatabase,
  stores: string | string[],
  mode: IDBTransactionMode,
  work: (tx: IDBTransaction) => T,
  options: TransactionOptions = {},
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let tx: IDBTransaction;
    try {
      tx = options.durability ? db.transaction(stores, mode, { durability: options.durability }) : db.transaction(stores, mode);
    } catch (err) {
      reject(err);
      return;
    }
    let result: T;
    tx.oncomplete = () => resolve(result);
    tx.onerror = () => reject(tx.error ?? new Error('IndexedDB transaction failed'));
    tx.onabort = () => reject(tx.error ?? new Error('IndexedDB transaction aborted'));
    try {
      result = work(tx);
    } catch (err) {
      try {
        tx.abort();
      } catch {
        // already finished
      }
      reject(err);
    }
  });
}

/** The result of one request, once it has succeeded (inside a transaction still running). */
export function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
  });
}

/** Opens the database for one transaction and closes it afterwards, whatever happens. */
export async function withIdb<T>(
  schema: IdbSchema,
  stores: string | string[],
  mode: IDBTransactionMode,
  work: (tx: IDBTransaction) => T,
  options: TransactionOptions = {},
): Promise<T> {
  const db = await openIdb(schema);
  try {
    return await inTransaction(db, stores, mode, work, options);
  } finally {
    db.close();
  }
}
