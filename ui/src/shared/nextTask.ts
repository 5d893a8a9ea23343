/**
 * Resolves on a later task, after what the page has queued meanwhile (keys, clicks, a frame):
 * long work split into steps awaits it between them so that the window keeps answering.
 */
export function nextTask(): Promise<void> {
  return new Promise<void>((resolve) => setTimeout(resolve, 0));
}

// When the page last had a key, click or wheel; watched from the start, so that a step about to
// begin knows of input that came before anything waited for it.
let lastInputAt = Number.NEGATIVE_INFINITY;
if (typeof window !== 'undefined' && typeof window.addEventListener === 'function') {
  const note = () => {
    lastInputAt = performance.now();
  };
  for (const type of ['keydown', 'pointerdown', 'wheel'])
    window.addEventListener(type, note, { capture: true, passive: true });
}

/**
 * Like `nextTask`, and further until no key, click or wheel has come for `quietMs`. The window
 * hands keys to the page one at a time, so a step taken between two keys of a scanner's burst
 * would stretch the gap between them past what still counts as a scan.
 */
export async function nextQuietTask(quietMs = 100): Promise<void> {
  await nextTask();
  for (let idle = performance.now() - lastInputAt; idle < quietMs; idle = performance.now() - lastInputAt)
    await new Promise<void>((resolve) => setTimeout(resolve, quietMs - idle));
}
