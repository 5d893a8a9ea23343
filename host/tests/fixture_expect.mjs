// What the fixture page (fixtures/web/app.js) must report from inside the real host.
import { Buffer } from 'node:buffer';
import { isDeepStrictEqual } from 'node:util';

const policy =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' " +
  "'sha256-3zO7ERQ2s5+geBfXpuofsmrEtEQpetvX4D+d6WcZ+To='; style-src 'self' " +
  "'unsafe-inline'; img-src 'self' data: blob:; connect-src 'self' https://open.er-api.com; " +
  "font-src 'self' data:";

export function fixtureFailures(results, run) {
  const expected = {
    hostPresent: true,
    inlineScriptBlocked: true,
    appInfo: { name: 'Storvane', version: '1.0.0', identifier: 'com.storvane.pos' },
    windowTitle: 'Storvane',
    windowSize: { width: 1280, height: 820 },
    refused: { rejected: 'Command not allowed: fs_remove', type: 'string' },
    missingFile: { rejected: 'No such file or directory', type: 'string' },
    missingFileNotCreated: false,
    outside: { rejected: 'Path not allowed', type: 'string' },
    printWithoutHtml: { rejected: 'Missing argument: html', type: 'string' },
    roundTrip: Buffer.from('probe ₹').toString('base64'),
    bytesRefused: { rejected: 'Argument data cannot be bytes; send Base64 text', type: 'string' },
    probeKeptAfterRefusal: true,
    wasm: 42,
    wasmType: 'application/wasm',
    madeUp: { entry: true, csp: policy },
    cssPolicy: null,
    evalBlocked: true,
    foreignImage: 'img-src',
    styleApplied: 'rgb(1, 2, 3)',
    title: 'Storvane fixture ₹',
    indexedDbRuns: run,
    notificationPermission: 'granted',
    printWhileResponsive: ['app_info', 'print null'],
  };
  const failures = [];
  for (const [key, value] of Object.entries(expected)) {
    if (!isDeepStrictEqual(results[key], value))
      failures.push(`${key}: expected ${JSON.stringify(value)}, got ${JSON.stringify(results[key])}`);
  }
  return failures;
}

// node fixture_expect.mjs results.json <run>
if (import.meta.url === `file://${process.argv[1]}`) {
  const { readFileSync } = await import('node:fs');
  const failures = fixtureFailures(JSON.parse(readFileSync(process.argv[2], 'utf8')), Number(process.argv[3]));
  for (const f of failures) console.error(`  ${f}`);
  process.exit(failures.length ? 1 : 0);
}
