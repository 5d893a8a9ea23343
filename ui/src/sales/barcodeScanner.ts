// Tells a keyboard-emulating barcode scanner from a person: a scanner types a whole code as a fast
// burst of keys, usually ended by Enter. Keys are only observed, never consumed, so a focused text
// box still receives the characters; only the Enter that ends a burst loses its default action.

export interface BarcodeScannerOptions {
  /** Called with the scanned text. */
  onScan: (code: string) => void;
  enabled?: boolean;
  /** Longest gap between two keys of one burst. */
  thresholdMs?: number;
  /** Shorter bursts are dropped. */
  minLength?: number;
}

export const DEFAULT_SCAN_THRESHOLD_MS = 50;
export const DEFAULT_SCAN_MIN_LENGTH = 1;

const IGNORED_KEYS = new Set([
  'Shift',
  'Control',
  'Alt',
  'Meta',
  'CapsLock',
  'Tab',
  'Escape',
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
  'Home',
  'End',
  'PageUp',
  'PageDown',
  'Insert',
  'Delete',
  ...Array.from({ length: 12 }, (_, i) => `F${i + 1}`),
]);

// Enter presses that ended a recognised scan. The listener runs in the capture phase, so the mark
// is set (and onScan has run) before the focused field's own key handler sees the same press.
const scanEnters = new WeakSet<Event>();

/**
 * True when this Enter press ended a burst that was handed to `onScan`. A field that acts on Enter
 * (the billing search box) skips such a press, so a code scanned into it is added once, by the
 * scan, and not a second time by the field. Accepts a native event or a React one.
 */
export function isScannerEnter(event: Event | { nativeEvent: Event }): boolean {
  return scanEnters.has('nativeEvent' in event ? event.nativeEvent : event);
}

// With Control or Meta held a letter is a shortcut (Ctrl+S, Ctrl+F), not a typed character.
function typedCharacter(event: KeyboardEvent): string | null {
  if ((event.ctrlKey || event.metaKey) && !event.getModifierState('AltGraph')) return null;
  return Array.from(event.key).length === 1 ? event.key : null;
}

// When the key was pressed, not when this listener got to it: work on the page between two keys
// of a burst (the search box re-rendering its results for each character) must not split it.
// The event's stamp is on the same monotonic clock as performance.now().
function keyTime(event: KeyboardEvent): number {
  return Number.isFinite(event.timeStamp) && event.timeStamp > 0 ? event.timeStamp : performance.now();
}

/** Listens on the whole window while enabled; the returned function removes the listener. */
export function watchBarcodeScanner(options: BarcodeScannerOptions): () => void {
  const {
    onScan,
    enabled = true,
    thresholdMs = DEFAULT_SCAN_THRESHOLD_MS,
    minLength = DEFAULT_SCAN_MIN_LENGTH,
  } = options;
  if (!enabled) return () => {};

  let buffer = '';
  let lastKeyAt = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const cancelTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  const flush = (): boolean => {
    cancelTimer();
    const text = buffer;
    buffer = '';
    lastKeyAt = 0;
    if (text.length < minLength) return false;
    onScan(text);
    return true;
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.repeat || IGNORED_KEYS.has(event.key)) return;
    if (event.key === 'Enter') {
      if (buffer === '') return;
      event.preventDefault();
      if (flush()) scanEnters.add(event);
      return;
    }
    const char = typedCharacter(event);
    if (char === null) return;
    const now = keyTime(event);
    if (now - lastKeyAt > thresholdMs) buffer = '';
    buffer += char;
    lastKeyAt = now;
    cancelTimer();
    timer = setTimeout(flush, 3 * thresholdMs);
  };

  window.addEventListener('keydown', onKeyDown, true);
  return () => {
    window.removeEventListener('keydown', onKeyDown, true);
    cancelTimer();
  };
}
