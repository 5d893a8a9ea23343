// Barcode pictures for printed labels, drawn by the encoder into a plain pixel buffer so the
// same code runs in the web view, in a browser and under the unit tests (no canvas needed).
import { drawingCanvas, render } from 'bwip-js/browser';
import { greyPngOfRgba, pngDataUrl } from './pngImage';

/** The encoder's symbology for a format name; anything unknown (Code 39 too) prints as Code 128. */
export function printSymbology(format: string): string {
  switch (format) {
    case 'EAN-13':
      return 'ean13';
    case 'EAN-8':
      return 'ean8';
    case 'UPC-A':
      return 'upca';
    default:
      return 'code128';
  }
}

interface Bitmap {
  data: Uint8ClampedArray;
  width: number;
  height: number;
}

// Just enough of a 2D canvas for the encoder's built-in drawing: it asks for a bitmap once,
// paints into it and hands it back.
function pixelCanvas() {
  const target = { width: 0, height: 0, bitmap: null as Bitmap | null };
  const context = {
    fillStyle: '',
    setTransform() {},
    fillRect() {},
    clearRect() {},
    getImageData(_x: number, _y: number, width: number, height: number): Bitmap {
      return { data: new Uint8ClampedArray(width * height * 4).fill(255), width, height };
    },
    putImageData(bitmap: Bitmap) {
      target.bitmap = bitmap;
    },
  };
  const canvas = Object.assign(target, { getContext: () => context });
  return canvas;
}

/** The barcode as a PNG data address, or null (logged) when the value cannot be encoded. */
export function renderBarcodeImage(value: string, format: string): string | null {
  try {
    const canvas = pixelCanvas();
    render(
      {
        bcid: printSymbology(format),
        text: value,
        scale: 2,
        height: 8,
        includetext: false,
        backgroundcolor: 'FFFFFF',
      },
      drawingCanvas(canvas as unknown as HTMLCanvasElement),
    );
    const bitmap = canvas.bitmap;
    if (!bitmap || bitmap.width === 0 || bitmap.height === 0) throw new Error('nothing was drawn');
    return pngDataUrl(greyPngOfRgba(bitmap.data, bitmap.width, bitmap.height));
  } catch (err) {
    console.error('Barcode generation failed:', err instanceof Error ? err.message : err);
    return null;
  }
}
