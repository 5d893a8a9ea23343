// Drives the fixture host with WebKitWebDriver, as the end-to-end suite drives the real one:
// with STORVANE_AUTOMATION=1 a session starts and sees the page's results; without it the host
// refuses to be driven. Run under a display: xvfb-run -a node webdriver_check.mjs <host-exe>
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { fixtureFailures } from './fixture_expect.mjs';

const exe = process.argv[2];
const here = dirname(fileURLToPath(import.meta.url));
const failures = [];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function request(base, method, path, body, timeoutMs = 60000) {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  return { status: response.status, body: await response.json() };
}

async function withDriver(env, work) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'inherit', 'inherit'] });
  const base = `http://127.0.0.1:${port}`;
  try {
    for (let i = 0; ; i++) {
      try {
        if ((await request(base, 'GET', '/status', undefined, 2000)).body.value.ready) break;
      } catch (e) {
        if (i > 100) throw new Error(`driver not ready: ${e}`);
      }
      await sleep(200);
    }
    return await work(base);
  } finally {
    driver.kill('SIGTERM');
  }
}

const inCi = () => !['', 'false', '0'].includes(process.env.CI ?? '');

function hasXdotool() {
  try {
    execFileSync('xdotool', ['version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// A real modal dialog answered from the keyboard: the label of the button pressed, or null when
// it is dismissed.
async function checkMessageDialog(base, id) {
  if (!hasXdotool()) {
    if (inCi()) failures.push('xdotool is not installed, so the message dialog cannot be checked');
    else console.warn('WARNING: message dialog check SKIPPED: xdotool is not installed');
    return;
  }
  const cases = [
    [['Escape'], null],
    [['Tab', 'Return'], 'No'],
    [['Return'], 'Yes'],
  ];
  for (const [keys, expected] of cases) {
    const pending = request(base, 'POST', `/session/${id}/execute/async`, {
      script:
        'const done = arguments[arguments.length - 1];' +
        "window.__STORVANE_HOST__.invoke('dialog_message', { message: 'Delete this record?'," +
        " title: 'Confirm Action', kind: 'warning', buttons: ['Yes', 'No'] })" +
        '.then((value) => done({ value }), (error) => done({ error }));',
      args: [],
    });
    let dialog = '';
    for (let i = 0; i < 100 && !dialog; i++) {
      await sleep(100);
      try {
        dialog = execFileSync('xdotool', ['search', '--name', '^Confirm Action$']).toString().trim().split('\n').pop();
      } catch {}
    }
    if (!dialog) {
      failures.push('message dialog never appeared');
      return;
    }
    execFileSync('xdotool', ['windowfocus', '--sync', dialog]);
    for (const key of keys) execFileSync('xdotool', ['key', key]);
    const answer = (await pending).body.value;
    if (!answer || answer.value !== expected)
      failures.push(`message dialog after ${keys.join('+')}: ${JSON.stringify(answer)}`);
  }
}

const capabilities = {
  capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: exe, args: [] } } },
};

function environment(root, automation) {
  const env = {
    ...process.env,
    HOME: root,
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CACHE_HOME: join(root, 'cache'),
    XDG_RUNTIME_DIR: join(root, 'run'),
  };
  mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
  // A desktop opener that opens nothing, so printing is quiet and quick.
  const bin = join(root, 'bin');
  mkdirSync(bin);
  writeFileSync(join(bin, 'xdg-open'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });
  env.PATH = `${bin}:${env.PATH}`;
  if (automation) env.STORVANE_AUTOMATION = '1';
  else delete env.STORVANE_AUTOMATION;
  return env;
}

const root = mkdtempSync(join(tmpdir(), 'svhost-wd-'));
try {
  await withDriver(environment(join(root, 'on'), true), async (base) => {
    const session = await request(base, 'POST', '/session', capabilities);
    if (session.status !== 200) {
      failures.push(`automation on: no session: ${JSON.stringify(session.body)}`);
      return;
    }
    const id = session.body.value.sessionId;
    try {
      const url = await request(base, 'GET', `/session/${id}/url`);
      if (url.body.value !== 'storvane://localhost/index.html') failures.push(`url: ${url.body.value}`);
      const results = await request(base, 'POST', `/session/${id}/execute/async`, {
        script:
          'const done = arguments[arguments.length - 1];' +
          'window.fixtureResults.then(done, (e) => done({ failed: String(e) }));',
        args: [],
      });
      failures.push(...fixtureFailures(results.body.value, 1).map((f) => `automation on: ${f}`));
      const title = await request(base, 'GET', `/session/${id}/title`);
      if (title.body.value !== 'fixture done') failures.push(`title: ${title.body.value}`);
      await checkMessageDialog(base, id);
      // The window opens at 1280 x 820 and cannot be made smaller than 900 x 600.
      const opened = (await request(base, 'GET', `/session/${id}/window/rect`)).body.value;
      if (opened.width !== 1280 || opened.height !== 820) failures.push(`opened at ${JSON.stringify(opened)}`);
      const shrunk = (await request(base, 'POST', `/session/${id}/window/rect`, { width: 500, height: 400 })).body
        .value;
      if (shrunk.width !== 900 || shrunk.height !== 600) failures.push(`shrunk to ${JSON.stringify(shrunk)}`);
    } finally {
      await request(base, 'DELETE', `/session/${id}`).catch(() => {});
    }
  });

  await withDriver(environment(join(root, 'off'), false), async (base) => {
    let session;
    try {
      // Long enough for a session to start when it can (a few seconds); a refusal is a wait.
      session = await request(base, 'POST', '/session', capabilities, 20000);
    } catch (e) {
      session = { status: 'no answer', body: String(e) };
    }
    if (session.status === 200) {
      failures.push('automation off: a session was created');
      await request(base, 'DELETE', `/session/${session.body.value.sessionId}`).catch(() => {});
    }
  });
} finally {
  rmSync(root, { recursive: true, force: true });
}

for (const f of failures) console.error(`FAIL: ${f}`);
if (!failures.length) console.log('webdriver: ok');
process.exit(failures.length ? 1 : 0);
