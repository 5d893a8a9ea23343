import { describe, expect, it } from 'vitest';
import { base64ToBytes, bytesToBase64 } from '../src/platform/base64';

const ramp = (n: number) => Uint8Array.from({ length: n }, (_, i) => (i * 7) & 0xff);

describe('base64', () => {
  it.each([0, 1, 2, 3, 256, 0x8000, 0x8001, 100_003])('round-trips %i bytes as standard Base64', (n) => {
    const bytes = ramp(n);
    const text = bytesToBase64(bytes);
    expect(text).toBe(Buffer.from(bytes).toString('base64'));
    expect(Buffer.from(base64ToBytes(text)).equals(Buffer.from(bytes))).toBe(true);
  });

  it.each(['%%%', 'abc*', 'a'])('refuses %j', (text) => {
    expect(() => base64ToBytes(text)).toThrow();
  });
});
