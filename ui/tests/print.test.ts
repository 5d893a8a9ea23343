import { describe, expect, it, vi } from 'vitest';
import { PRINT_SCRIPT, printInHiddenFrame, withPrintScript } from '../src/platform/print';
import { recordLog, texts } from './helpers';

class FakeFrame {
  style: Record<string, string> = {};
  attributes: Record<string, string> = {};
  tabIndex = 0;
  parentNode: FakeBody | null = null;
  steps: string[] = [];
  contentDocument = {
    open: () => this.steps.push('open'),
    write: (html: string) => this.steps.push(`write:${html}`),
    close: () => this.steps.push('close'),
  };
  setAttribute(name: string, value: string) {
    this.attributes[name] = value;
  }
}

class FakeBody {
  children: FakeFrame[] = [];
  appendChild(frame: FakeFrame) {
    frame.parentNode = this;
    this.children.push(frame);
  }
  removeChild(frame: FakeFrame) {
    this.children = this.children.filter((f) => f !== frame);
    frame.parentNode = null;
  }
}

function fakeDocument() {
  const body = new FakeBody();
  return { body, doc: { body, createElement: () => new FakeFrame() } as unknown as Document };
}

/** A host whose print command stays pending until the test settles it. */
function printingHost() {
  const calls: Array<{ command: string; args: Record<string, unknown> }> = [];
  let settle: { resolve(): void; reject(e: unknown): void } = { resolve() {}, reject() {} };
  const host = {
    invoke: (command: string, args: Record<string, unknown>) => {
      calls.push({ command, args });
      return new Promise<unknown>((resolve, reject) => (settle = { resolve: () => resolve(null), reject }));
    },
  };
  return { host, calls, settle: () => settle };
}

const DESKTOP_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';

describe('print path', () => {
  it.each([
    ['the host on a desktop', true, DESKTOP_UA, 'host'],
    ['the host on an iPad', true, 'Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)', 'frame'],
    ['the host on a phone (any case)', true, 'Mozilla/5.0 (Linux; ANDROID 14)', 'frame'],
    ['the host on an iphone', true, 'mozilla/5.0 (iphone; cpu iphone os 17)', 'frame'],
    ['a browser on a desktop', false, DESKTOP_UA, 'frame'],
  ])('in %s prints through the %s', async (_, withHost, userAgent, path) => {
    const { host, calls } = printingHost();
    if (withHost) vi.stubGlobal('__STORVANE_HOST__', host);
    vi.stubGlobal('navigator', { userAgent });
    const { body, doc } = fakeDocument();
    vi.stubGlobal('document', doc);
    const { printHtml } = await import('../src/platform/print');

    printHtml('<html><body>Receipt</body></html>');

    expect(calls.map((c) => c.command)).toEqual(path === 'host' ? ['open_print_html'] : []);
    expect(body.children).toHaveLength(path === 'frame' ? 1 : 0);
  });

  it('does not wait for the host, and a host failure is one error line and nothing else', async () => {
    const { host, calls, settle } = printingHost();
    vi.stubGlobal('__STORVANE_HOST__', host);
    vi.stubGlobal('navigator', { userAgent: DESKTOP_UA });
    const { printHtml, openPrintHtml } = await import('../src/platform/print');
    const log = recordLog();

    printHtml('<p>label</p>');
    expect(calls).toEqual([{ command: 'open_print_html', args: { html: '<p>label</p>' } }]);

    const direct = openPrintHtml('<p>again</p>');
    settle().reject('xdg-open: No such file or directory');
    await expect(direct).resolves.toBeUndefined();
    expect(texts(log)).toEqual(['[print] Printing through the host failed: xdg-open: No such file or directory']);
  });
});

describe('hidden-frame document', () => {
  it.each([
    ['<html><body>A</body></html>', `<html><body>A${PRINT_SCRIPT}</body></html>`],
    ['<body>1</body><body>2</body>', `<body>1${PRINT_SCRIPT}</body><body>2</body>`],
    ['<div>no body end</div>', '<div>no body end</div>'],
    ['<BODY>upper</BODY>', '<BODY>upper</BODY>'],
  ])('%j becomes %j', (html, expected) => {
    expect(withPrintScript(html)).toBe(expected);
  });

  it('writes into an off-screen 1×1 borderless frame, closes it and removes the frame after 120 s', () => {
    vi.useFakeTimers();
    const { body, doc } = fakeDocument();

    const frame = printInHiddenFrame('<body>x</body>', doc) as unknown as FakeFrame;

    expect(frame.style).toMatchObject({ position: 'fixed', width: '1px', height: '1px', border: '0' });
    expect(parseInt(frame.style.left, 10)).toBeLessThan(-1000);
    expect(frame.steps).toEqual(['open', `write:<body>x${PRINT_SCRIPT}</body>`, 'close']);
    vi.advanceTimersByTime(119_999);
    expect(body.children).toEqual([frame]);
    vi.advanceTimersByTime(1);
    expect(body.children).toEqual([]);
  });

  it('a frame already removed is left alone when its time is up', () => {
    vi.useFakeTimers();
    const { body, doc } = fakeDocument();
    const frame = printInHiddenFrame('<body>x</body>', doc) as unknown as FakeFrame;
    body.removeChild(frame);
    expect(() => vi.advanceTimersByTime(120_000)).not.toThrow();
    expect(body.children).toEqual([]);
  });
});

describe('print script and the page policy', () => {
  it('the policy admits exactly the print script by its hash, so the hidden frame can print', async () => {
    const { createHash } = await import('node:crypto');
    const { contentSecurityPolicy } = await import('../../scripts/serve-web.mjs');
    const body = /^<script>(.*)<\/script>$/.exec(PRINT_SCRIPT)?.[1] ?? '';
    const hash = createHash('sha256').update(body).digest('base64');
    const scriptSrc = contentSecurityPolicy()
      .split('; ')
      .find((d: string) => d.startsWith('script-src '));
    expect(scriptSrc).toBe(`script-src 'self' 'wasm-unsafe-eval' 'sha256-${hash}'`);
  });
});
