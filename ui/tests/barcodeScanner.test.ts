// @vitest-environment jsdom
// Scanner bursts against human typing, on a fake clock: key timing, Enter, minimum length, and
// what a focused text box sees of a scan.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isScannerEnter, watchBarcodeScanner, type BarcodeScannerOptions } from '../src/sales/barcodeScanner';

let stop: () => void = () => {};

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance', 'Date'] });
  // Start well away from the listener's initial "last key at 0".
  vi.advanceTimersByTime(10_000);
});

afterEach(() => {
  stop();
  document.body.innerHTML = '';
});

function watch(options: Partial<BarcodeScannerOptions> = {}) {
  const scans: string[] = [];
  stop = watchBarcodeScanner({ onScan: (code) => scans.push(code), ...options });
  return scans;
}

function press(key: string, init: KeyboardEventInit = {}, target: EventTarget = document.body): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}

/** Types each key, waiting `gapMs` before every key after the first. */
function type(keys: string | string[], gapMs: number, target?: EventTarget) {
  [...keys].forEach((key, i) => {
    if (i > 0) vi.advanceTimersByTime(gapMs);
    press(key, {}, target);
  });
}

describe('recognising a burst (minLength 6, threshold 50 ms)', () => {
  it.each([
    { name: '10 ms per key, then Enter', keys: '123456', gap: 10, enter: true, scans: ['123456'] },
    { name: '60 ms per key, then Enter', keys: '123456', gap: 60, enter: true, scans: [] },
    {
      name: 'exactly 50 ms per key still counts as one burst',
      keys: '123456',
      gap: 50,
      enter: true,
      scans: ['123456'],
    },
    { name: 'five quick characters, then Enter', keys: '12345', gap: 10, enter: true, scans: [] },
    { name: 'five quick characters, then a pause', keys: '12345', gap: 10, enter: false, scans: [] },
    {
      name: 'seven quick characters, then a pause (no Enter)',
      keys: '8901234',
      gap: 10,
      enter: false,
      scans: ['8901234'],
    },
    { name: 'letters and symbols', keys: 'AB-12/x', gap: 5, enter: true, scans: ['AB-12/x'] },
  ])('$name', ({ keys, gap, enter, scans: expected }) => {
    const scans = watch({ minLength: 6 });
    type(keys, gap);
    if (enter) {
      vi.advanceTimersByTime(gap);
      press('Enter');
    }
    vi.advanceTimersByTime(1_000);
    expect(scans).toEqual(expected);
  });

  it('times keys by when they were pressed, so a busy page between two keys does not split a burst', () => {
    const scans = watch({ minLength: 6 });
    const pressedAt = performance.now();
    [...'123456'].forEach((key, i) => {
      // Each key reaches the listener 80 ms after the one before, though pressed 10 ms apart.
      if (i > 0) vi.advanceTimersByTime(80);
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
      Object.defineProperty(event, 'timeStamp', { value: pressedAt + i * 10 });
      document.body.dispatchEvent(event);
    });
    const enter = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
    Object.defineProperty(enter, 'timeStamp', { value: pressedAt + 60 });
    document.body.dispatchEvent(enter);
    expect(scans).toEqual(['123456']);
  });

  it('ends a burst after three thresholds of silence, not before', () => {
    const scans = watch({ minLength: 6 });
    type('1234567', 10);
    vi.advanceTimersByTime(149);
    expect(scans).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(scans).toEqual(['1234567']);
  });

  it('restarts the burst after a gap longer than the threshold', () => {
    const scans = watch({ minLength: 6 });
    type('123', 10);
    vi.advanceTimersByTime(70);
    type('456789', 10);
    press('Enter');
    expect(scans).toEqual(['456789']);

    type('123', 10);
    vi.advanceTimersByTime(70);
    type('4567', 10);
    press('Enter');
    expect(scans).toEqual(['456789']);
  });

  it('passes every character of a burst with the default minimum of one', () => {
    const scans = watch();
    type('7', 10);
    press('Enter');
    expect(scans).toEqual(['7']);
  });

  it('honours another threshold', () => {
    const scans = watch({ thresholdMs: 100, minLength: 3 });
    type('abc', 80);
    press('Enter');
    type('def', 120);
    press('Enter');
    expect(scans).toEqual(['abc']);
  });
});

describe('keys that are not part of the code', () => {
  it('counts only the first character of a held key', () => {
    const scans = watch({ minLength: 6 });
    type('12345', 10);
    // Repeats arrive inside the threshold, so the burst goes on around them.
    for (let i = 0; i < 3; i++) {
      vi.advanceTimersByTime(10);
      press('5', { repeat: true });
    }
    vi.advanceTimersByTime(10);
    press('6');
    press('Enter');
    expect(scans).toEqual(['123456']);
  });

  it('is not broken by Shift for capitals, nor by other ignored and non-character keys', () => {
    const scans = watch({ minLength: 6 });
    type(
      ['A', 'Shift', 'B', 'Shift', 'C', 'CapsLock', 'Tab', 'F5', 'ArrowLeft', 'Backspace', 'Dead', '1', '2', '3'],
      5,
    );
    press('Enter');
    expect(scans).toEqual(['ABC123']);
  });

  it('does not take a Ctrl or Meta shortcut letter as a typed character', () => {
    const scans = watch({ minLength: 6 });
    type('123456', 10);
    press('s', { ctrlKey: true });
    press('f', { metaKey: true });
    press('Enter');
    expect(scans).toEqual(['123456']);
  });

  it('leaves Enter alone when nothing is buffered', () => {
    const scans = watch({ minLength: 6 });
    const enter = press('Enter');
    expect(enter.defaultPrevented).toBe(false);
    expect(isScannerEnter(enter)).toBe(false);

    type('123456', 200);
    vi.advanceTimersByTime(200);
    const late = press('Enter');
    expect(late.defaultPrevented).toBe(false);
    expect(scans).toEqual([]);
  });

  it('suppresses the Enter that ends a buffered burst, even one too short to be a scan', () => {
    const scans = watch({ minLength: 6 });
    type('123', 10);
    const short = press('Enter');
    expect(short.defaultPrevented).toBe(true);
    expect(isScannerEnter(short)).toBe(false);

    type('123456', 10);
    const full = press('Enter');
    expect(full.defaultPrevented).toBe(true);
    expect(isScannerEnter(full)).toBe(true);
    expect(scans).toEqual(['123456']);
  });
});

describe('focus in a text field', () => {
  it('lets the focused field receive every key, and marks the ending Enter before the field sees it', () => {
    const box = document.createElement('input');
    document.body.append(box);
    box.focus();
    const seen: string[] = [];
    const onScan = vi.fn();
    let markedWhenFieldSawEnter: boolean | null = null;
    box.addEventListener('keydown', (event) => {
      seen.push(event.key);
      if (event.key === 'Enter') markedWhenFieldSawEnter = isScannerEnter(event) && onScan.mock.calls.length === 1;
    });
    stop = watchBarcodeScanner({ onScan, minLength: 6 });

    type('8901234567890', 10, box);
    press('Enter', {}, box);

    expect(seen).toEqual([...'8901234567890', 'Enter']);
    expect(onScan).toHaveBeenCalledExactlyOnceWith('8901234567890');
    expect(markedWhenFieldSawEnter).toBe(true);
  });

  it('does not mark a person pressing Enter in the field', () => {
    const box = document.createElement('input');
    document.body.append(box);
    const flags: boolean[] = [];
    box.addEventListener('keydown', (event) => event.key === 'Enter' && flags.push(isScannerEnter(event)));
    const scans = watch({ minLength: 6 });

    type('soap', 150, box);
    vi.advanceTimersByTime(200);
    press('Enter', {}, box);
    expect(flags).toEqual([false]);
    expect(scans).toEqual([]);
  });

  it('recognises a scan whatever element has the focus', () => {
    const area = document.createElement('textarea');
    const button = document.createElement('button');
    document.body.append(area, button);
    const scans = watch({ minLength: 6 });
    type('111111', 10, area);
    press('Enter', {}, area);
    type('222222', 10, button);
    press('Enter', {}, button);
    expect(scans).toEqual(['111111', '222222']);
  });
});

describe('installing and removing', () => {
  it('does nothing while disabled', () => {
    const scans = watch({ enabled: false, minLength: 6 });
    type('123456', 10);
    const enter = press('Enter');
    vi.advanceTimersByTime(1_000);
    expect(scans).toEqual([]);
    expect(enter.defaultPrevented).toBe(false);
  });

  it('stops listening and cancels the pending flush when removed', () => {
    const scans = watch({ minLength: 6 });
    type('1234567', 10);
    stop();
    vi.advanceTimersByTime(1_000);
    type('7654321', 10);
    press('Enter');
    expect(scans).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });
});
