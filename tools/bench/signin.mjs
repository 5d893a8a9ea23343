// Sign-in benchmark: the worst-case PIN look-up over 20 users in the web view's JavaScript PBKDF2,
// and the check that a new PIN is no other user's (every verifier tried once).
//   node tools/bench/signin.mjs [--core DIR] [--runs N] [--users N] [--counts 5000,10000,...]
//                               [--engines chromium,webkit] [--budget MS]
// The WebAssembly core (default build/wasm/core) runs in headless Chromium (playwright-core) and in
// WebKitGTK's MiniBrowser under Xvfb (WebKitWebDriver), with @noble/hashes behind the crypto port
// as in the interface. The PIN of the last user makes findUserByPin try every verifier.
//
// To measure several costs without rebuilding, the page's PBKDF2 runs each call at the count under
// test instead of the one the core asks for. Verifiers are made and checked through that same
// call, so the work timed is exactly that of verifiers of that count. The last row uses the count
// the core was built with, unchanged.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveWeb } from '../../scripts/serve-web.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const coreDir = resolve(option('core', join(root, 'build', 'wasm', 'core')));
const runs = Number(option('runs', '7'));
const users = Number(option('users', '20'));
const counts = option('counts', '5000,10000,15000,20000').split(',').filter(Boolean).map(Number);
const engines = option('engines', 'chromium,webkit').split(',');
const budgetMs = Number(option('budget', '300'));
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

if (!existsSync(join(coreDir, 'storvane-core.js'))) {
  console.error(`No WebAssembly core in ${coreDir} (build the storvane-core target first)`);
  process.exit(1);
}

// A folder of its own: the page, the core, the interface's client of its boundary and
// @noble/hashes as the page imports them.
const site = join(root, 'build', 'bench', 'signin');
rmSync(site, { recursive: true, force: true });
mkdirSync(site, { recursive: true });
symlinkSync(coreDir, join(site, 'core'));
symlinkSync(join(root, 'ui', 'node_modules', '@noble', 'hashes'), join(site, 'noble'));
symlinkSync(join(root, 'ui', 'src', 'data', 'coreClient.js'), join(site, 'coreClient.js'));
writeFileSync(
  join(site, 'index.html'),
  '<!doctype html><meta charset="utf-8"><title>sign-in bench</title>' +
    '<script src="/core/storvane-core.js"></script><script type="module" src="/bench.js"></script>',
);
writeFileSync(
  join(site, 'bench.js'),
  `import { hmac } from '/noble/hmac.js';
import { sha1 } from '/noble/legacy.js';
import { pbkdf2 } from '/noble/pbkdf2.js';
import { sha256 } from '/noble/sha2.js';
import { createCoreClient, resultOf } from '/coreClient.js';

let forced = null;  // iterations imposed on every PBKDF2 call; null: as the core asks
const client = createCoreClient(await globalThis.createStorvaneCore({
  svPorts: {
    randomBytes: (out) => crypto.getRandomValues(out),
    pbkdf2Sha256: (pw, salt, c, dkLen) => pbkdf2(sha256, pw, salt, { c: forced ?? c, dkLen }),
    hmacSha1: (key, msg) => hmac(sha1, key, msg),
    log: () => {},
  },
}));
const call = (op, ...args) => resultOf(client.call(op, args));
const openNew = (pins) => resultOf(client.openNew(false, pins));
const median = (f, runs) => {
  f();  // warm-up, untimed
  const ms = [];
  for (let i = 0; i < runs; i += 1) {
    const t0 = performance.now();
    f();
    ms.push(performance.now() - t0);
  }
  ms.sort((a, b) => a - b);
  return ms[Math.floor(ms.length / 2)];
};

globalThis.signinBench = ({ users, runs, counts }) => {
  // Let the engine compile the hashing code before anything is timed.
  forced = 1000;
  for (let i = 0; i < 200; i += 1) call('makeInitialPins', '1000', '1001', '1002');
  const rows = [];
  for (const count of [...counts, null]) {
    forced = count;
    const pin = (i) => String(1000 + i);
    const verifiers = call('makeInitialPins', pin(0), pin(1), pin(2));
    const built = Number(verifiers.owner.split('$')[1]);
    openNew(verifiers);
    for (let i = 3; i < users; i += 1) call('createUser', 'Bench' + i, pin(i), 'CASHIER');
    const last = call('findUserByPin', pin(users - 1));
    if (!last || last.id !== users) throw new Error('the last PIN did not find user ' + users);
    rows.push({
      iterations: count ?? built,
      asBuilt: count === null,
      worstMs: median(() => call('findUserByPin', pin(users - 1)), runs),
      missMs: median(() => call('findUserByPin', '9999'), runs),
      firstMs: median(() => call('findUserByPin', pin(0)), runs),
      // signIn as the sign-in screen calls it (the lock read and, on a right PIN, nothing written).
      signInMs: median(() => call('signIn', pin(users - 1)), runs),
      // A new user given the last user's PIN: every verifier is tried before the refusal.
      inUseMs: median(() => {
        try {
          call('createUser', 'Clash', pin(users - 1), 'CASHIER');
        } catch (e) {
          if (!String(e).includes('already in use')) throw e;
          return;
        }
        throw new Error('a PIN in use was accepted');
      }, runs),
    });
  }
  return { userAgent: navigator.userAgent, rows };
};
globalThis.signinBenchReady = true;
`,
);

const loadBefore = loadavg();
const server = await serveWeb(site);
const url = `http://127.0.0.1:${server.address().port}/index.html`;
const config = { users, runs, counts };
const results = {};
const owned = []; // processes this script started, stopped by pid at the end

async function inChromium() {
  const { chromium } = createRequire(join(root, 'ui', 'package.json'))('playwright-core');
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => globalThis.signinBenchReady === true);
    return await page.evaluate((c) => globalThis.signinBench(c), config);
  } finally {
    await browser.close();
  }
}

const freePort = () =>
  new Promise((ok) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

function start(command, args, env) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: 'ignore' });
  owned.push(child);
  return child;
}

// WebKitGTK, the engine of the desktop web view: MiniBrowser driven by WebKitWebDriver.
async function inWebKit() {
  let display = process.env.DISPLAY;
  if (!display) {
    display = `:${90 + Math.floor(Math.random() * 400)}`;
    start('/usr/bin/Xvfb', [display, '-screen', '0', '1280x800x24', '-nolisten', 'tcp']);
    await sleep(1000);
  }
  const port = await freePort();
  start('/usr/bin/WebKitWebDriver', [`--port=${port}`], { DISPLAY: display });
  const base = `http://127.0.0.1:${port}`;
  const wd = async (method, path, body) => {
    const res = await fetch(base + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await res.json();
    if (!res.ok) throw new Error(`WebDriver ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  for (let i = 0; ; i += 1) {
    try {
      await wd('GET', '/status');
      break;
    } catch (e) {
      if (i > 50) throw e;
      await sleep(200);
    }
  }
  const { sessionId } = await wd('POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
      },
    },
  });
  try {
    await wd('POST', `/session/${sessionId}/timeouts`, { script: 30 * 60 * 1000 });
    await wd('POST', `/session/${sessionId}/url`, { url });
    for (let i = 0; ; i += 1) {
      const ready = await wd('POST', `/session/${sessionId}/execute/sync`, {
        script: 'return globalThis.signinBenchReady === true',
        args: [],
      });
      if (ready) break;
      if (i > 100) throw new Error('the bench page did not load in WebKit');
      await sleep(200);
    }
    return await wd('POST', `/session/${sessionId}/execute/async`, {
      script:
        'const done = arguments[arguments.length - 1];' +
        'try { done(globalThis.signinBench(arguments[0])); } catch (e) { done({ error: String(e) }); }',
      args: [config],
    });
  } finally {
    await wd('DELETE', `/session/${sessionId}`).catch(() => {});
  }
}

try {
  for (const engine of engines) {
    const result = engine === 'webkit' ? await inWebKit() : await inChromium();
    if (result.error) throw new Error(`${engine}: ${result.error}`);
    results[engine] = result;
  }
} finally {
  server.close();
  for (const child of owned.reverse()) if (child.exitCode === null) child.kill('SIGTERM');
}

const ms = (n) => `${n.toFixed(1)} ms`;
const load = (l) => l.map((x) => x.toFixed(2)).join(' ');
console.log(
  `\nfindUserByPin over ${users} users, median of ${runs} runs ` +
    `(load average before ${load(loadBefore)}, after ${load(loadavg())})`,
);
for (const [engine, { userAgent, rows }] of Object.entries(results)) {
  console.log(`\n${engine}: ${userAgent}`);
  console.log(
    '| iterations | last user (all verifiers) | no match | first user | per verifier | signIn (last user) | PIN in use (all verifiers) |',
  );
  console.log('|---|---|---|---|---|---|---|');
  for (const r of rows) {
    const label = r.asBuilt ? `${r.iterations} (as built)` : String(r.iterations);
    console.log(
      `| ${label} | ${ms(r.worstMs)} | ${ms(r.missMs)} | ${ms(r.firstMs)} | ${ms(r.worstMs / users)} | ` +
        `${ms(r.signInMs)} | ${ms(r.inUseMs)} |`,
    );
  }
  // Cost per iteration from the largest measured count; the tidy count is rounded down to the
  // thousand (to the hundred below 10,000).
  const top = rows.filter((r) => !r.asBuilt).sort((a, b) => b.iterations - a.iterations)[0];
  if (!top) continue;
  const perIteration = top.worstMs / top.iterations;
  const highest = budgetMs / perIteration;
  const step = highest >= 10000 ? 1000 : 100;
  console.log(
    `highest count within ${budgetMs} ms: about ${Math.floor(highest)}; ` +
      `tidy: ${Math.floor(highest / step) * step}`,
  );
}
