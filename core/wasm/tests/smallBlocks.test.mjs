import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadCore } from './load-core.mjs';

// A small seeded generator, so a failure repeats.
function generator(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

test('kept blocks are handed out again without overlapping a live one or losing its bytes', async () => {
  const { module: mod } = await loadCore();
  const random = generator(20261218);
  const live = new Map(); // address -> { size, mark }
  const heap = () => mod.HEAPU8; // read afresh: an allocation may grow the memory
  const allocate = (mark) => {
    // Sizes on both sides of the kept range (up to about a kilobyte), and empty requests.
    const size = random() < 0.05 ? 0 : Math.floor(random() * 1500);
    const address = mod._malloc(size);
    assert.notEqual(address, 0);
    assert.equal(address % 8, 0, 'blocks are aligned for doubles');
    assert.equal(live.has(address), false, `block ${address} handed out while still in use`);
    heap().fill(mark, address, address + size);
    live.set(address, { size, mark });
  };
  const release = () => {
    const addresses = [...live.keys()];
    for (const address of addresses) {
      if (random() < 0.5) {
        mod._free(address);
        live.delete(address);
      }
    }
  };

  for (let round = 0; round < 6; round += 1) {
    for (let i = 0; i < 2000; i += 1) allocate((round * 37 + i) % 255 || 1);
    release();
  }

  const ordered = [...live].sort((a, b) => a[0] - b[0]);
  for (let i = 0; i < ordered.length; i += 1) {
    const [address, { size, mark }] = ordered[i];
    if (i + 1 < ordered.length) assert.ok(address + size <= ordered[i + 1][0], `block ${address} overlaps the next`);
    const bytes = heap().subarray(address, address + size);
    assert.ok(
      bytes.every((b) => b === mark),
      `block ${address} of ${size} bytes lost its contents`,
    );
  }
  for (const address of live.keys()) mod._free(address);
});
