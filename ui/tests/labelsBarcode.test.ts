// Barcode pictures for printed labels: real PNG files of the right symbology, or nothing.
import { inflateSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { recordLog, texts } from './helpers';

interface Png {
  width: number;
  height: number;
  colourType: number;
  rows: Uint8Array[];
}

/** Reads a grey 8-bit PNG written without filters, checking each chunk's CRC on the way. */
function readPng(dataUrl: string): Png {
  expect(dataUrl.startsWith('data:image/png;base64,')).toBe(true);
  const bytes = Buffer.from(dataUrl.slice('data:image/png;base64,'.length), 'base64');
  expect([...bytes.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  let at = 8;
  let header: Buffer | null = null;
  const data: Buffer[] = [];
  for (;;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    expect(bytes.readUInt32BE(at + 8 + length)).toBe(crc32(bytes.subarray(at + 4, at + 8 + length)));
    if (type === 'IHDR') header = body;
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
    if (type === 'IEND') break;
  }
  if (!header) throw new Error('no header');
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  const raw = inflateSync(Buffer.concat(data));
  expect(raw.length).toBe(height * (width + 1));
  const rows = Array.from({ length: height }, (_, y) => raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1)));
  return { width, height, colourType: header[9], rows };
}

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ 0xffffffff) >>> 0;
}

/** Widths of the alternating dark and light runs of a row, from its first dark pixel to its last. */
function runs(row: Uint8Array): number[] {
  const dark = [...row].map((v) => v < 128);
  const first = dark.indexOf(true);
  const last = dark.lastIndexOf(true);
  const widths: number[] = [];
  for (let x = first; x <= last; x++) {
    if (x > first && dark[x] === dark[x - 1]) widths[widths.length - 1]++;
    else widths.push(1);
  }
  return widths;
}

const image = async (value: string, format: string) =>
  (await import('../src/labels/barcodeImage')).renderBarcodeImage(value, format);

describe('renderBarcodeImage', () => {
  it('draws an EAN-13 as 95 modules of 2 pixels, 8 mm high, black on white', async () => {
    const png = readPng((await image('5901234123457', 'EAN-13'))!);
    expect(png.colourType).toBe(0);
    expect(png.height).toBeGreaterThanOrEqual(44);
    expect(png.height).toBeLessThanOrEqual(48);
    const middle = png.rows[Math.floor(png.height / 2)];
    expect(new Set(middle)).toEqual(new Set([0, 255]));
    const widths = runs(middle);
    expect(widths.reduce((a, b) => a + b, 0)).toBe(95 * 2);
    // Start, centre and end guards: bar, space, bar one module each.
    expect(widths.slice(0, 3)).toEqual([2, 2, 2]);
    expect(widths.slice(-3)).toEqual([2, 2, 2]);
    expect(widths).toHaveLength(3 + 6 * 4 + 5 + 6 * 4 + 3);
  });

  it.each([
    ['EAN-8', '96385074', 67],
    ['UPC-A', '036000291452', 95],
  ])('draws %s with its own module count', async (format, value, modules) => {
    const png = readPng((await image(value, format))!);
    const widths = runs(png.rows[Math.floor(png.height / 2)]);
    expect(widths.reduce((a, b) => a + b, 0)).toBe(modules * 2);
  });

  it.each(['CODE39', 'QR', 'something else'])('draws %s as Code 128', async (format) => {
    expect(await image('ABC-123', format)).toBe(await image('ABC-123', 'CODE128'));
  });

  it.each([
    ['a wrong EAN-13 check digit', '5901234123458', 'EAN-13'],
    ['too few digits for EAN-13', '12345', 'EAN-13'],
    ['letters for UPC-A', 'ABCDEFGHIJKL', 'UPC-A'],
    ['an empty value', '', 'CODE128'],
  ])('answers nothing and logs why for %s', async (_, value, format) => {
    const log = recordLog();
    expect(await image(value, format)).toBeNull();
    const lines = texts(log, 'error');
    expect(lines).toHaveLength(1);
    expect(lines[0]).toMatch(/^Barcode generation failed: \S/);
  });
});
