// @vitest-environment jsdom
// The on-screen barcode: drawn on a canvas, redrawn when its inputs change, a red box when refused.
import { cleanup, render, screen } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

afterEach(cleanup);

// jsdom has no 2D canvas; the encoder only needs a pixel buffer to paint into.
beforeEach(() => {
  const context = {
    fillStyle: '',
    setTransform() {},
    fillRect() {},
    clearRect() {},
    getImageData: (_x: number, _y: number, w: number, h: number) => ({
      data: new Uint8ClampedArray(w * h * 4),
      width: w,
      height: h,
    }),
    putImageData() {},
  };
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
    () => context as unknown as CanvasRenderingContext2D,
  );
});

async function view(props: { value: string; format?: string; showText?: boolean; height?: number; scale?: number }) {
  const { BarcodeView } = await import('../src/labels/BarcodeView');
  const rendered = render(createElement(BarcodeView, props));
  const canvas = () => rendered.container.querySelector('canvas');
  return { ...rendered, canvas, again: (next: typeof props) => rendered.rerender(createElement(BarcodeView, next)) };
}

describe('BarcodeView', () => {
  it.each([
    ['CODE128', 'code128'],
    ['EAN-13', 'ean13'],
    ['EAN-8', 'ean8'],
    ['UPC-A', 'upca'],
    ['CODE39', 'code39'],
  ])('draws %s with the symbology %s', async (format, symbology) => {
    expect((await import('../src/labels/BarcodeView')).viewSymbology(format)).toBe(symbology);
  });

  it('shows nothing for an empty value', async () => {
    const { container } = await view({ value: '' });
    expect(container.innerHTML).toBe('');
  });

  it('draws a valid value, and a red box instead for a refused one', async () => {
    const { canvas, again } = await view({ value: '5901234123457', format: 'EAN-13' });
    expect(canvas()?.hidden).toBe(false);
    expect(canvas()?.width).toBeGreaterThan(0);
    expect(screen.queryByText(/Invalid barcode/)).toBeNull();

    again({ value: '5901234123458', format: 'EAN-13' });
    expect(screen.getByText('Invalid barcode: 5901234123458')).toBeTruthy();
    expect(canvas()?.hidden).toBe(true);

    // The same digits are fine as Code 39: redrawn when the format changes.
    again({ value: '5901234123458', format: 'CODE39' });
    expect(screen.queryByText(/Invalid barcode/)).toBeNull();
    expect(canvas()?.hidden).toBe(false);
  });

  it('redraws when the height, scale or text switch change', async () => {
    const { canvas, again } = await view({ value: 'ABC123', height: 10, scale: 2 });
    const size = () => [canvas()?.width, canvas()?.height];
    const first = size();
    again({ value: 'ABC123', height: 20, scale: 2 });
    expect(size()[1]).toBeGreaterThan(first[1]!);
    again({ value: 'ABC123', height: 20, scale: 3 });
    expect(size()[0]).toBeGreaterThan(first[0]!);
    const withText = size();
    again({ value: 'ABC123', height: 20, scale: 3, showText: false });
    expect(size()[1]).toBeLessThan(withText[1]!);
  });
});
