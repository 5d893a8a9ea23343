// The real desktop window under Xvfb, driven by WebKitWebDriver through the host's automation
// mode: the owner signs in, sees the dashboard, and logs out through the host's own Yes/No dialog
// (answered on the X display, as a person would); a receipt goes through the print command; a
// cashier's sale is on disk the moment its toast shows; the day's report reaches a stand-in
// notification service on a private session bus. Skipped with a warning when the executable
// or a tool is missing, or the executable is older than the interface build it should embed; when
// CI is set that fails instead. STORVANE_HOST_EXE names another build of the host.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { receiptHtml } from '../../src/sales/printReceipt';
import { SHOTS } from '../journey';
import { startNotificationStandIn } from './notificationService';
import { BILLS_SQL, SHOP_SQL } from '../shop';
import { ENTER, freePort, openWindow, startXvfb, until, wd, type WindowSession } from './webdriver';

const EXE = process.env.STORVANE_HOST_EXE || fileURLToPath(new URL('../../../build/storvane', import.meta.url));
const WEB_INDEX = fileURLToPath(new URL('../../../build/web/index.html', import.meta.url));
const PINS = { owner: '1111', admin: '2222', cashier: '3333' } as const;
// The generator of the 300,000-product catalogue, from the native build.
const GEN_C300 = fileURLToPath(new URL('../../../build/native/tools/storvane-gen-c300', import.meta.url));

function skipReason(): string | null {
  if (!existsSync(EXE)) return `${EXE} is missing`;
  if (statSync(EXE).mtimeMs < statSync(WEB_INDEX).mtimeMs) return `${EXE} is older than build/web`;
  if (!existsSync(GEN_C300)) return `${GEN_C300} is missing`;
  for (const tool of ['Xvfb', 'WebKitWebDriver', 'xdotool', 'xclip', 'sqlite3', 'dbus-daemon']) {
    try {
      execFileSync('which', [tool], { stdio: 'ignore' });
    } catch {
      return `${tool} is not installed`;
    }
  }
  return null;
}

// Under CI a window suite that cannot run fails: a skipped suite would pass while proving nothing.
const reason = skipReason();
if (reason && !['', 'false', '0'].includes(process.env.CI ?? '')) {
  throw new Error(`[host e2e] cannot run the desktop window journeys: ${reason}`);
}
if (reason) console.warn(`[host e2e] WARNING: desktop window journeys SKIPPED: ${reason}`);

const quoted = (text: string) => `'${text.replace(/'/g, `'\\''`)}'`;

/**
 * One journey's own user: its home, configuration (the database, install.json), web storage and
 * print folder, so no journey sees what another left. The driver starts `launcher`, which sets
 * them and becomes the host.
 */
interface Home {
  dir: string;
  launcher: string;
  database: string;
  printed: string;
  printedPath: string;
  run: string;
  pidFile: string;
}

function makeHome(parent: string, name: string, env: Record<string, string> = {}): Home {
  const dir = join(parent, name);
  const run = join(dir, 'run');
  mkdirSync(join(dir, 'bin'), { recursive: true });
  mkdirSync(run, { mode: 0o700 });
  const home: Home = {
    dir,
    launcher: join(dir, 'storvane'),
    database: join(dir, 'config', 'com.storvane.pos', 'storvane.sqlite'),
    printed: join(dir, 'printed.html'),
    printedPath: join(dir, 'printed-path'),
    run,
    pidFile: join(dir, 'host.pid'),
  };
  // The desktop opener, replaced by one that keeps a copy of the print file it was given.
  writeFileSync(
    join(dir, 'bin', 'xdg-open'),
    `#!/bin/sh\ncp "$1" ${quoted(home.printed)}\nprintf '%s' "$1" > ${quoted(home.printedPath)}\n`,
  );
  chmodSync(join(dir, 'bin', 'xdg-open'), 0o755);
  writeFileSync(
    home.launcher,
    [
      '#!/bin/sh',
      `export HOME=${quoted(dir)}`,
      `export XDG_CONFIG_HOME=${quoted(join(dir, 'config'))}`,
      `export XDG_DATA_HOME=${quoted(join(dir, 'data'))}`,
      `export XDG_CACHE_HOME=${quoted(join(dir, 'cache'))}`,
      `export XDG_RUNTIME_DIR=${quoted(run)}`,
      `export PATH=${quoted(join(dir, 'bin'))}:"$PATH"`,
      ...Object.entries(env).map(([key, value]) => `export ${key}=${quoted(value)}`),
      `echo $$ > ${quoted(home.pidFile)}`,
      `exec ${quoted(EXE)} "$@"`,
      '',
    ].join('\n'),
  );
  chmodSync(home.launcher, 0o755);
  return home;
}

/** True while the process runs; a zombie waiting for the driver to reap it has ended. */
function running(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

const sqlite = (file: string, sql: string) =>
  execFileSync('sqlite3', ['-readonly', file, sql], { encoding: 'utf8' }).trim();

describe.skipIf(reason !== null)('the desktop window', () => {
  let root: string;
  let xvfb: ChildProcess;
  let driver: ChildProcess;
  let display: string;
  let base: string;

  beforeAll(async () => {
    root = mkdtempSync(join(tmpdir(), 'sv-host-e2e-'));
    ({ display, process: xvfb } = await startXvfb());
    const port = await freePort();
    // The driver's own user; each journey's host gets its own through its launcher.
    const env: NodeJS.ProcessEnv = {
      ...process.env,
      DISPLAY: display,
      HOME: root,
      XDG_CONFIG_HOME: join(root, 'config'),
      XDG_DATA_HOME: join(root, 'data'),
      XDG_CACHE_HOME: join(root, 'cache'),
      XDG_RUNTIME_DIR: join(root, 'run'),
      STORVANE_INITIAL_PINS: `${PINS.owner},${PINS.admin},${PINS.cashier}`,
      STORVANE_AUTOMATION: '1',
    };
    mkdirSync(join(root, 'run'), { recursive: true, mode: 0o700 });
    // The host's console (the interface's log) goes to the driver's output; kept for a failure.
    const log = openSync(join(root, 'host.log'), 'w');
    driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', log, log] });
    base = `http://127.0.0.1:${port}`;
    await until(
      'the driver',
      async () => ((await wd(base, 'GET', '/status')).value as { ready?: boolean }).ready || null,
    );
  }, 60_000);

  const ended = (child: ChildProcess | undefined) =>
    new Promise<void>((resolve) => {
      if (!child || child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once('exit', () => resolve());
      child.kill('SIGTERM');
    });

  afterAll(async () => {
    await ended(driver);
    await ended(xvfb);
    // The window's web process may still be writing its caches after the driver ends; a temporary
    // folder left behind is no failure of the journey.
    try {
      if (root) rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (err) {
      console.warn(`[host e2e] ${root} left behind: ${(err as Error).message}`);
    }
  });

  const hostLog = () => readFileSync(join(root, 'host.log'), 'utf8').slice(-1500);

  /** Waits for the sign-in screen; a failure tells what the page and the host said instead. */
  async function signInScreen(w: WindowSession): Promise<void> {
    await until('the sign-in screen', () => w.text("//*[text()='Secure Authentication Portal']"), 60_000).catch(
      async (err) => {
        const page = await w
          .run('return document.body.innerText.slice(0, 300) + " | host: " + !!window.__STORVANE_HOST__')
          .catch((e: unknown) => String(e));
        throw new Error(`${(err as Error).message}; page: ${String(page)}; log: ${hostLog()}`);
      },
    );
  }

  async function signIn(w: WindowSession, pin: string): Promise<void> {
    for (const d of pin) await w.click(`//button[text()='${d}']`);
    await w.click("//button[text()='SIGN IN']");
  }

  /** A home whose database a first start made with the installed PINs, then given `sql`. */
  async function seededHome(name: string, sql: string, env: Record<string, string> = {}): Promise<Home> {
    const home = makeHome(root, name, env);
    const first = await openWindow(base, home.launcher);
    try {
      await signInScreen(first);
      await until('the database file with its tables', async () =>
        existsSync(home.database) &&
        sqlite(home.database, "SELECT count(*) FROM sqlite_master WHERE name = 'bills'") === '1'
          ? true
          : null,
      );
    } finally {
      await first.close();
    }
    // The shop goes into the file only once nothing can write it any more.
    const firstPid = Number(readFileSync(home.pidFile, 'utf8'));
    await until('the first host to end', async () => (running(firstPid) ? null : true));
    execFileSync('sqlite3', ['-bail', home.database], { input: sql });
    return home;
  }

  /** The host's own modal dialog of this title, focused; its window id. */
  async function focusHostDialog(title: string): Promise<string> {
    const env = { ...process.env, DISPLAY: display };
    const dialog = await until(`the host dialog ${title}`, async () => {
      try {
        return (
          execFileSync('xdotool', ['search', '--name', `^${title}$`], { env, encoding: 'utf8' })
            .trim()
            .split('\n')[0] || null
        );
      } catch {
        return null;
      }
    });
    execFileSync('xdotool', ['windowfocus', '--sync', dialog], { env });
    return dialog;
  }

  /** Presses Return in the host's own modal dialog of this title (its first button). */
  async function pressReturnInHostDialog(title: string): Promise<void> {
    await focusHostDialog(title);
    execFileSync('xdotool', ['key', 'Return'], { env: { ...process.env, DISPLAY: display } });
  }

  /**
   * Gives `path` to the host's file dialog of this title and accepts it: the save dialog's name
   * field, or the open dialog's location field (Ctrl+L). The path is pasted in one piece: typed key
   * by key, the field looks up each folder as it is reached and can drop a key meanwhile.
   */
  async function chooseInHostDialog(title: string, path: string, mode: 'save' | 'open'): Promise<void> {
    await focusHostDialog(title);
    const env = { ...process.env, DISPLAY: display };
    // The clipboard serves two requests: the check below that it holds the path, then the paste.
    const clip = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-loops', '2'], {
      env,
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    let served = false;
    clip.once('exit', () => (served = true));
    clip.stdin?.end(path);
    await until('the path on the clipboard', async () => {
      try {
        const held = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { env, encoding: 'utf8', timeout: 5000 });
        return held === path ? true : null;
      } catch {
        return null;
      }
    });
    execFileSync('xdotool', ['key', ...(mode === 'open' ? ['ctrl+l'] : []), 'ctrl+a', 'ctrl+v'], { env });
    // A paste is answered by the clipboard's owner later; Return waits until the field has it.
    await until('the paste', async () => (served ? true : null));
    execFileSync('xdotool', ['key', 'Return'], { env });
  }

  const topBarTitle = (w: WindowSession, want: string) =>
    until(`the title ${want}`, async () =>
      (await w.text("//header[contains(@class,'topbar')]//h1")) === want ? want : null,
    );

  it('signs in as the owner, shows the dashboard, logs out through the host dialog', async () => {
    const home = makeHome(root, 'owner');
    const w = await openWindow(base, home.launcher);
    try {
      await signInScreen(w);
      await signIn(w, PINS.owner);
      expect(await topBarTitle(w, 'Dashboard')).toBe('Dashboard');
      expect(await w.run('return location.hash')).toBe('#/dashboard');

      // The click starts the host's modal dialog; the driver's click answers before it is closed.
      await w.click("//button[contains(@class,'user-button')]");
      await pressReturnInHostDialog('Log Out');
      await until('the sign-in screen after logging out', () => w.text("//*[text()='Secure Authentication Portal']"));
    } finally {
      await w.close();
    }
  }, 180_000);

  it('a receipt sent through the print command reaches the opener neutralised, from the private print folder', async () => {
    const home = makeHome(root, 'print');
    const w = await openWindow(base, home.launcher);
    try {
      await until(
        'the page',
        async () => ((await w.run('return !!window.__STORVANE_HOST__')) === true ? true : null),
        60_000,
      );
      const html = receiptHtml(
        {
          bill_number: 'BILL-00007',
          customer_name: 'Asha <b>',
          net_amount: 212.4,
          items: [{ product_name: '<script>alert(1)</script>Tea', quantity: 2, selling_price: 100, discount: 10 }],
        },
        { name: 'Corner & Co', address: '12 <MG> Road', phone: '080' },
        new Date(2026, 11, 16, 10, 30),
      );
      const answer = await w.runAsync(
        'const done = arguments[arguments.length - 1];' +
          "window.__STORVANE_HOST__.invoke('open_print_html', { html: arguments[0] }).then(() => done('ok'), (e) => done(String(e)));",
        html,
      );
      expect(answer).toBe('ok');
      const printed = await until('the opener', async () =>
        existsSync(home.printed) ? readFileSync(home.printed, 'utf8') : null,
      );
      // Every value arrives as text: no script, tag or markup from the bill survives.
      expect(printed).toContain('&lt;script&gt;alert(1)&lt;/script&gt;Tea');
      expect(printed).toContain('Asha &lt;b&gt;');
      expect(printed).toContain('CORNER &amp; CO');
      expect(printed).not.toContain('<script>alert');
      expect(printed).toContain('Net Total:');
      expect(printed).toContain('₹212');
      // The host adds its own print script and nothing else that runs.
      expect(printed.match(/<script>/g)?.length).toBe(1);
      expect(printed).toContain('window.print()');
      // The print file lived in the private per-user folder, not in shared /tmp.
      const path = readFileSync(home.printedPath, 'utf8');
      expect(path.startsWith(home.run + '/')).toBe(true);
    } finally {
      await w.close();
    }
  }, 180_000);

  it("a cashier's sale in the desktop window is in storvane.sqlite once the success toast shows", async () => {
    const home = await seededHome('till', SHOP_SQL);
    expect(
      sqlite(home.database, "SELECT count(*) FROM products WHERE barcode IN ('8901262150019', '8903000000019')"),
    ).toBe('2');
    expect(sqlite(home.database, 'SELECT count(*) FROM bills')).toBe('0');

    const logFrom = statSync(join(root, 'host.log')).size;
    const w = await openWindow(base, home.launcher);
    try {
      await signInScreen(w);
      // The file reached the page mapped by the web-process extension, not through the scheme.
      const startLog = await until('the start line in the window log', async () => {
        const added = readFileSync(join(root, 'host.log'), 'utf8').slice(logFrom);
        return /\[DB\] [\d.]+ MiB (mapped|read) in \d+ ms/.test(added) ? added : null;
      });
      expect(startLog).toMatch(/\[DB\] [\d.]+ MiB mapped in \d+ ms, opened in \d+ ms/);
      expect(startLog).not.toMatch(/MiB read in/);
      expect(await w.run('return typeof window.__storvaneMapImage')).toBe('function');
      await signIn(w, PINS.cashier);
      expect(await topBarTitle(w, 'Billing')).toBe('Billing');
      expect(await w.run('return location.hash')).toBe('#/billing');
      // The seeded file is what the host opened: the shop's products are on the quick-add panel.
      await until('the seeded products', () =>
        w.find("//section[@aria-label='Quick Add']//button[contains(., 'Amul Butter')]"),
      );
      await until('the focused search box', async () =>
        (await w.run("return document.activeElement && document.activeElement.getAttribute('aria-label')")) ===
        'Search products'
          ? true
          : null,
      );

      // Every toast of the sale, in order: a scan read wrongly would add one ("Product not found").
      await w.run(
        'window.__svToasts = [];' +
          "new MutationObserver(() => { for (const t of document.querySelectorAll('.toast')) {" +
          '  if (!t.__svSeen) { t.__svSeen = true; window.__svToasts.push(t.textContent); } } })' +
          '.observe(document.body, { childList: true, subtree: true });',
      );
      const toastsSoFar = async () => (await w.run('return window.__svToasts')) as string[];

      // Scans, each as one burst outside any field, so only the scanner can take them: the driver
      // hands keys to a focused search box only as fast as the page redraws its results, which on
      // a busy machine stretches a burst past the scanner's gap. The same product again is one
      // more of it.
      const line = (name: string) => `//*[contains(@class,'till-line') and @data-product='${name}']`;
      const quantity = (name: string) =>
        w.run('return document.querySelector(arguments[0]).value', `input[aria-label="Quantity of ${name}"]`);
      const scanOutsideFields = async (code: string) => {
        await w.click("//section[@aria-label='Current Transaction']//h3");
        await w.scan(code);
      };
      await scanOutsideFields('8901262150019');
      await until('the butter in the cart', () => w.find(line('Amul Butter 500g')));
      await scanOutsideFields('8903000000019');
      await until('the ghee in the cart', () => w.find(line('Desi Ghee 1L')));
      await scanOutsideFields('8901262150019');
      await until('two butters', async () => ((await quantity('Amul Butter 500g')) === '2' ? true : null));
      expect(await w.run("return document.querySelectorAll('.till-line').length")).toBe(2);
      expect(await quantity('Desi Ghee 1L')).toBe('1');
      expect(await w.run('return document.querySelector(\'input[aria-label="Search products"]\').value')).toBe('');
      expect(await toastsSoFar()).toEqual([]);

      // The customer with points, typed as a person types.
      await w.click("//input[@aria-label='Search customer by name or phone']");
      await w.type('Ravi');
      await w.click("//ul[@aria-label='Customer results']/li[.//*[text()='Ravi Kumar']]");
      await until('the customer panel', async () =>
        (await w.text("//div[contains(@class,'till-customer-panel') and @data-customer='Ravi Kumar']"))?.includes(
          'Points: 500',
        )
          ? true
          : null,
      );

      // The coupon, typed in lower case, taken in capitals, applied with Enter; then the points.
      await w.click("//input[@aria-label='Enter coupon code']");
      await w.type('save50');
      await until('the coupon in capitals', async () =>
        (await w.run('return document.querySelector(\'input[aria-label="Enter coupon code"]\').value')) === 'SAVE50'
          ? true
          : null,
      );
      await w.type(ENTER);
      await until('the applied coupon', () =>
        w.find("//div[contains(@class,'till-applied') and @data-coupon='SAVE50']"),
      );
      await w.click("//section[@aria-label='Points Redemption']//button[normalize-space()='Redeem Points']");
      await until('the redemption toast', () =>
        w.find("//div[contains(@class,'toast') and contains(., 'Redeemed 500 points!')]"),
      );

      // 2 × 275 + 620 = 1170 net, GST 12 % = 140.40, less 50 (coupon) and 125 (500 points at
      // 0.25): 1135.40 payable, so 1135 points earned at one point a rupee; 1200 tendered, 64.60 back.
      await until('the payable', async () =>
        (await w.text("//*[@data-testid='payable']")) === '₹1,135.40' ? true : null,
      );
      await w.click("//label[span[text()='Cash Tendered']]/input");
      await w.type('1200');
      await until('the change', () =>
        w.find("//p[contains(@class,'till-change') and normalize-space(.)='Change: ₹64.60']"),
      );
      expect(sqlite(home.database, 'SELECT count(*) FROM bills')).toBe('0');
      await w.screenshot(`${SHOTS}host-till.png`);

      await w.chord('s');
      // Watches the page for the toast, so the file is read the moment it shows.
      const seen = (await w.runAsync(
        'const want = arguments[0]; const done = arguments[arguments.length - 1];' +
          "const toasts = () => Array.from(document.querySelectorAll('.toast'), (t) => ({ text: t.textContent, error: t.classList.contains('toast-error') }));" +
          'let timer = 0;' +
          'const observer = new MutationObserver(() => check());' +
          'const check = () => { const all = toasts(); if (!all.some((t) => t.text.includes(want))) return false;' +
          '  observer.disconnect(); clearTimeout(timer); done({ found: true, toasts: all }); return true; };' +
          'if (!check()) { observer.observe(document.body, { childList: true, subtree: true, characterData: true });' +
          '  timer = setTimeout(() => { observer.disconnect(); done({ found: false, toasts: toasts() }); }, 20000); }',
        'You earned 1135 points',
      )) as { found: boolean; toasts: Array<{ text: string; error: boolean }> };
      const atToast = {
        bill: sqlite(
          home.database,
          'SELECT bill_number, gross_amount, round(total_discount, 2), round(gst_amount, 2), round(net_amount, 2), payment_mode, ' +
            'cash_received, round(change_amount, 2), customer_name, coupon_code, coupon_discount, points_redeemed, points_discount, ' +
            'points_earned, status FROM bills',
        ),
        items: sqlite(
          home.database,
          'SELECT product_name, quantity, mrp, selling_price, discount, gst_rate, round(gst_amount, 2), total FROM bill_items ORDER BY id',
        ),
        stock: sqlite(
          home.database,
          "SELECT name, stock_quantity FROM products WHERE barcode IN ('8901262150019', '8903000000019') ORDER BY name",
        ),
        ledger: sqlite(
          home.database,
          "SELECT type, points, bill_id FROM reward_transactions WHERE customer_id = (SELECT id FROM customers WHERE phone = '9876543210') ORDER BY points",
        ),
        balance: sqlite(home.database, "SELECT loyalty_points FROM customers WHERE phone = '9876543210'"),
        coupon: sqlite(home.database, "SELECT used_count FROM coupons WHERE code = 'SAVE50'"),
      };
      expect(seen.found, `toasts: ${JSON.stringify(seen.toasts)}; log: ${hostLog()}`).toBe(true);
      expect(seen.toasts.filter((t) => t.error)).toEqual([]);
      expect(await toastsSoFar()).toEqual(['Coupon applied: SAVE50', 'Redeemed 500 points!', 'You earned 1135 points']);

      expect(atToast.bill).toBe(
        'BILL-00001|1220.0|225.0|140.4|1135.4|CASH|1200.0|64.6|Ravi Kumar|SAVE50|50.0|500|125.0|1135|COMPLETED',
      );
      expect(atToast.items).toBe(
        ['Amul Butter 500g|2|285.0|275.0|0.0|12.0|66.0|550.0', 'Desi Ghee 1L|1|650.0|620.0|0.0|12.0|74.4|620.0'].join(
          '\n',
        ),
      );
      expect(atToast.stock).toBe('Amul Butter 500g|18\nDesi Ghee 1L|7');
      expect(atToast.ledger).toBe('REDEEM|-500|1\nEARN|500|\nEARN|1135|1');
      expect(atToast.balance).toBe('1135');
      expect(atToast.coupon).toBe('1');

      // The till is ready for the next buyer.
      await until('the empty cart', () => w.find("//*[text()='Your cart is empty']"));

      // The receipt went to the print command, and from there to the opener.
      const printed = await until('the printed receipt', async () =>
        existsSync(home.printed) ? readFileSync(home.printed, 'utf8') : null,
      );
      expect(printed).toContain('Bill No: BILL-00001');
      expect(printed).toContain('Customer: Ravi Kumar');
      expect(printed).toContain('Amul Butter 500g');
      expect(readFileSync(home.printedPath, 'utf8').startsWith(home.run + '/')).toBe(true);
    } catch (err) {
      const toasts = await w.run('return window.__svToasts').catch(() => null);
      throw new Error(`${(err as Error).message}; toasts: ${JSON.stringify(toasts)}; log: ${hostLog()}`, {
        cause: err,
      });
    } finally {
      await w.close();
    }
  }, 300_000);

  it('an administrator voids a bill in the desktop window, and storvane.sqlite holds the void', async () => {
    const home = await seededHome('void', BILLS_SQL);

    const w = await openWindow(base, home.launcher);
    try {
      await signInScreen(w);
      await signIn(w, PINS.admin);
      await topBarTitle(w, 'Dashboard');
      await w.run("location.hash = '#/reports'");
      const billsTab = "//button[@role='tab' and normalize-space(.)='Bill History']";
      await until('the bill history tab', () => w.find(billsTab));
      await w.click(billsTab);
      const row = "//tr[contains(@class,'bill-row') and @data-bill='BILL-00011']";
      await until('the bill in the history', () => w.find(row));
      await w.click(`${row}/td[1]`);
      const voidButton =
        "//*[@role='region' and @aria-label='Bill BILL-00011']//button[contains(., 'Void & Restore Stock')]";
      await until('the void button', () => w.find(voidButton));
      // The confirmation asks for the reason; an administrator's approval is given at once.
      await w.click(voidButton);
      const reason = "//*[@role='alertdialog']//textarea";
      await until('the void reason field', () => w.find(reason));
      await w.fill(reason, 'Customer returned it');
      await w.click("//*[@role='alertdialog']//button[normalize-space(.)='Void Bill']");
      await until('the void toast', () =>
        w.find("//div[contains(@class,'toast') and contains(., 'Bill BILL-00011 voided, stock restored.')]"),
      );
      // The toast shows once the void is in the file.
      expect(
        sqlite(home.database, "SELECT status, voided_at IS NOT NULL FROM bills WHERE bill_number = 'BILL-00011'"),
      ).toBe('VOID|1');
      expect(sqlite(home.database, "SELECT stock_quantity FROM products WHERE name = 'Amul Butter 500g'")).toBe('22');
      expect(sqlite(home.database, "SELECT loyalty_points FROM customers WHERE phone = '9876543210'")).toBe('500');
      expect(sqlite(home.database, "SELECT used_count FROM coupons WHERE code = 'SAVE50'")).toBe('0');
      expect(sqlite(home.database, "SELECT details FROM audit_log WHERE action = 'VOID_BILL'")).toMatch(
        /^Bill BILL-00011 voided\. Amount: .*\. Reason: Customer returned it$/,
      );
      expect(sqlite(home.database, 'PRAGMA integrity_check')).toBe('ok');
      await until('the list without the voided bill', async () => ((await w.find(row)) ? null : true));
    } catch (err) {
      throw new Error(`${(err as Error).message}; log: ${hostLog()}`, { cause: err });
    } finally {
      await w.close();
    }
  }, 300_000);
  it("the owner saves the month's GSTR-1 sheet where the host's save dialog says", async () => {
    const home = await seededHome('gst', BILLS_SQL);
    const target = join(home.dir, 'exports', 'GSTR-1 sheet.csv');
    mkdirSync(join(home.dir, 'exports'));

    const w = await openWindow(base, home.launcher);
    try {
      await signInScreen(w);
      await signIn(w, PINS.owner);
      await topBarTitle(w, 'Dashboard');
      await w.run("location.hash = '#/gst'");
      const exportCsv = "//button[contains(., 'Export CSV')]";
      await until('the GST screen', () => w.find(exportCsv));
      await w.click(exportCsv);
      await chooseInHostDialog('Save File', target, 'save');
      await until('the export toast', () => w.find("//div[contains(@class,'toast') and contains(., 'CSV exported')]"));
      const lines = readFileSync(target, 'utf8').trim().split(/\r?\n/);
      expect(lines[0]).toBe('Bill No,Date,Taxable Value,CGST,SGST,IGST,Total GST,Net Amount,Payment Mode');
      const thisMonth = sqlite(
        home.database,
        "SELECT count(*) FROM bills WHERE strftime('%Y-%m', created_at, 'localtime') = strftime('%Y-%m', 'now', 'localtime')",
      );
      expect(lines.length - 1).toBe(Number(thisMonth));
      expect(lines.slice(1).every((line) => /^BILL-000\d\d,/.test(line))).toBe(true);
    } catch (err) {
      throw new Error(`${(err as Error).message}; log: ${hostLog()}`, { cause: err });
    } finally {
      await w.close();
    }
  }, 300_000);
  it('the owner receives a purchase order in two parts in the desktop window, on a shop of 300,000 products', async () => {
    const home = await seededHome('stockroom', '');
    // The big catalogue replaces the first start's database; the installed users come along.
    const big = join(home.dir, 'c300.sqlite');
    execFileSync(GEN_C300, [big], { stdio: 'ignore' });
    const columns = 'id, username, pin, role, totp_secret, totp_enrolled, needs_pin_reset';
    execFileSync('sqlite3', ['-bail', big], {
      input: `ATTACH ${quoted(home.database)} AS f; DELETE FROM users; INSERT INTO users (${columns}) SELECT ${columns} FROM f.users;`,
    });
    execFileSync('mv', [big, home.database]);
    const rice = { name: 'Milton Rice 5kg #1', barcode: '8900010000071' };
    const biscuits = { name: 'Prestige Biscuits 100g #150000', barcode: '8900020500004' };
    const stockOf = (p: { barcode: string }) =>
      Number(sqlite(home.database, `SELECT stock_quantity FROM products WHERE barcode = '${p.barcode}'`));
    const riceBefore = stockOf(rice);
    const biscuitsBefore = stockOf(biscuits);

    const w = await openWindow(base, home.launcher);
    try {
      await signInScreen(w);
      await signIn(w, PINS.owner);
      await topBarTitle(w, 'Dashboard');
      await w.chord('i');
      await topBarTitle(w, 'Inventory');
      await until('the first rows of the catalogue', () => w.find("//tr[contains(@class,'inventory-row')]"), 120_000);
      await w.screenshot(`${SHOTS}host-inventory-c300.png`);

      const tab = (name: string) => w.click(`//*[@role='tab' and contains(., '${name}')]`);
      const field = (label: string) => `//label[span[text()='${label}']]//*[self::input or self::select]`;
      await tab('Suppliers');
      await w.click("//button[contains(., 'New Supplier')]");
      await w.fill(field('Company Name *'), 'Sri Lakshmi Traders');
      await w.fill(field('Phone *'), '9845011111');
      await w.click("//button[contains(., 'Save Supplier')]");
      await until('the supplier in the table', () => w.find("//td[contains(., 'Sri Lakshmi Traders')]"));

      await tab('Purchases');
      await w.click("//button[contains(., 'New PO')]");
      await w.click(`${field('Select Supplier')}/option[text()='Sri Lakshmi Traders']`);
      for (const [product, quantity] of [
        [rice, '10'],
        [biscuits, '5'],
      ] as const) {
        await w.fill("//input[@placeholder='Search product...']", product.barcode);
        await w.click(`//ul[@aria-label='Matching products']//button[contains(., '${product.name}')]`);
        await w.fill(`//input[@aria-label='Quantity of ${product.name}']`, quantity);
      }
      await w.click("//button[contains(., 'Create Order')]");
      await until('the order', () => w.find("//button[contains(., 'GRN')]"));
      expect(sqlite(home.database, 'SELECT count(*), max(status) FROM purchase_orders')).toBe('1|DRAFT');

      for (const [riceNow, biscuitsNow] of [
        ['4', '5'],
        ['6', '0'],
      ]) {
        await w.click("//button[contains(., 'GRN')]");
        await w.fill(`//input[@aria-label='Now Receiving of ${rice.name}']`, riceNow);
        await w.fill(`//input[@aria-label='Now Receiving of ${biscuits.name}']`, biscuitsNow);
        await w.click("//button[contains(., 'Approve')]");
        await until('the label screen', async () =>
          (await w.run('return location.hash')) === '#/labels' ? true : null,
        );
        await w.chord('i');
        await topBarTitle(w, 'Inventory');
        await tab('Purchases');
      }
      await w.run("location.hash = '#/labels'");
      await until('the queued labels', () => w.find(`//input[@aria-label='Quantity of ${rice.name}']`));
      expect(
        await w.run(
          "return [...document.querySelectorAll('.labels-queue input[type=number]')].map((e) => e.getAttribute('aria-label') + '=' + e.value)",
        ),
      ).toEqual([`Quantity of ${rice.name}=10`, `Quantity of ${biscuits.name}=5`]);
      // Each receipt is on disk once the label screen shows.
      expect(sqlite(home.database, 'SELECT status FROM purchase_orders')).toBe('RECEIVED');
      expect(sqlite(home.database, 'SELECT group_concat(received_quantity) FROM po_items ORDER BY id')).toBe('10,5');
      expect([stockOf(rice) - riceBefore, stockOf(biscuits) - biscuitsBefore]).toEqual([10, 5]);
      expect(sqlite(home.database, "SELECT phone FROM suppliers WHERE name = 'Sri Lakshmi Traders'")).toBe(
        '9845011111',
      );
      expect(sqlite(home.database, 'PRAGMA quick_check')).toBe('ok');
    } catch (err) {
      throw new Error(`${(err as Error).message}; log: ${hostLog()}`, { cause: err });
    } finally {
      await w.close();
    }
  }, 600_000);
  it("the day's report reaches the desktop's notification service at the owner's report time", async () => {
    const desktop = await startNotificationStandIn();
    try {
      // Without the accessibility bridge, the private bus carries only what the test is about.
      const home = await seededHome('report', '', { DBUS_SESSION_BUS_ADDRESS: desktop.address, NO_AT_BRIDGE: '1' });
      // The report minute is one the ticker, started as the database opens and ticking every
      // 30 s, cannot miss: it begins at least 45 s from now.
      const minute = new Date(Math.ceil((Date.now() + 45_000) / 60_000) * 60_000);
      const hhmm = `${String(minute.getHours()).padStart(2, '0')}:${String(minute.getMinutes()).padStart(2, '0')}`;
      execFileSync('sqlite3', ['-bail', home.database], {
        input: `INSERT OR REPLACE INTO settings (key, value) VALUES ('daily_report_time', '${hhmm}'), ('auto_report', 'true');`,
      });
      const w = await openWindow(base, home.launcher);
      try {
        await signInScreen(w);
        const shown = await until('the notification', async () => desktop.notified[0] ?? null, 240_000);
        expect(shown.summary).toBe('Storvane — Daily Report Ready');
        const lines = shown.body.split('\n');
        expect(lines[0]).toBe(`📊 Daily Report — ${minute.toLocaleDateString('en-IN')}`);
        expect(lines.slice(1)).toEqual([
          '💰 Total Sales: ₹0',
          '🧾 Bills: 0 | Avg: ₹0',
          '💸 Total Commission: ₹0',
          '✅ All stock levels healthy',
        ]);
        // The day is kept, so a restart in the same minute cannot report again.
        const day = `${minute.getFullYear()}-${String(minute.getMonth() + 1).padStart(2, '0')}-${String(minute.getDate()).padStart(2, '0')}`;
        await until('the report day on disk', async () =>
          sqlite(home.database, "SELECT value FROM settings WHERE key = 'daily_report_last_day'") === day ? true : null,
        );
        expect(desktop.notified).toHaveLength(1);
      } catch (err) {
        throw new Error(`${(err as Error).message}; log: ${hostLog()}`, { cause: err });
      } finally {
        await w.close();
      }
    } finally {
      await desktop.stop();
    }
  }, 400_000);
  it("the owner imports a customer file given to the window's file field", async () => {
    const home = await seededHome('import', '');
    const file = join(home.dir, 'customers to import.csv');
    const rows = 300;
    const lines = ['name,phone,email,city,address,tier,points,segment'];
    for (let i = 0; i < rows; i += 1)
      lines.push(
        `Customer ${i},${8100000000 + i},c${i}@example.in,Mysuru,"${i}, Temple Road, ""East""",Silver,${i},VIP`,
      );
    writeFileSync(file, `${lines.join('\n')}\n`);

    const w = await openWindow(base, home.launcher);
    try {
      await signInScreen(w);
      await signIn(w, PINS.owner);
      await topBarTitle(w, 'Dashboard');
      await w.run("location.hash = '#/customers'");
      const bulk = "//button[contains(., 'Bulk Import')]";
      await until('the customer screen', () => w.find(bulk));
      await w.click(bulk);
      await w.upload("//input[@type='file' and @aria-label='CSV file']", file);
      await until('the preview', () => w.find("//*[text()='DATA PREVIEW (TOP 5 ROWS)']"));
      await w.click("//button[contains(., 'Start Import')]");
      const imported = "//*[@data-figure='Records Imported']/strong";
      await until('the import result', async () => ((await w.text(imported)) === String(rows) ? true : null), 120_000);
      await w.screenshot(`${SHOTS}host-customer-import.png`);
      await until('the customers in storvane.sqlite', async () =>
        sqlite(home.database, "SELECT count(*), sum(loyalty_points) FROM customers WHERE city = 'Mysuru'") ===
        `${rows}|${(rows * (rows - 1)) / 2}`
          ? true
          : null,
      );
      expect(sqlite(home.database, "SELECT address FROM customers WHERE phone = '8100000007'")).toBe(
        '7, Temple Road, "East"',
      );
    } catch (err) {
      throw new Error(`${(err as Error).message}; log: ${hostLog()}`, { cause: err });
    } finally {
      await w.close();
    }
  }, 300_000);
  it('the owner opens the reports screen in the desktop window and sees the day drawn', async () => {
    const home = await seededHome('reports', BILLS_SQL);
    // Read before the window opens: the host holds the file from then on.
    const bills = sqlite(
      home.database,
      "SELECT count(*) FROM bills WHERE status <> 'VOID' AND date(created_at, 'localtime') = date('now', 'localtime')",
    );
    const w = await openWindow(base, home.launcher);
    try {
      await signInScreen(w);
      await signIn(w, PINS.owner);
      await topBarTitle(w, 'Dashboard');
      await w.run("location.hash = '#/reports'");
      await topBarTitle(w, 'Reports');
      // The day's figures and its hourly chart, once the reads have answered.
      await until('the day card', () =>
        w.find(
          `//*[@data-screen='reports' and @data-loading='false']//article[starts-with(@aria-label,'Daily Revenue')]//span[normalize-space(.)='${bills} completed bills']`,
        ),
      );
      await until('the hourly chart', () =>
        w.find(
          "//section[@aria-label='Sales Volume by Hour']//*[local-name()='svg' and contains(@class,'recharts-surface')]",
        ),
      );
      await w.screenshot(`${SHOTS}host-reports.png`);
    } catch (err) {
      throw new Error(`${(err as Error).message}; log: ${hostLog()}`, { cause: err });
    } finally {
      await w.close();
    }
  }, 300_000);
  it('the owner backs up through the save dialog and restores it through the open dialog after a change', async () => {
    const home = await seededHome('backup', SHOP_SQL);
    mkdirSync(join(home.dir, 'exports'));
    const target = join(home.dir, 'exports', 'shop backup.sqlite');
    const counts =
      "SELECT (SELECT count(*) FROM products) || '/' || (SELECT count(*) FROM customers) || '/' || " +
      "(SELECT count(*) FROM coupons) || '/' || (SELECT value FROM settings WHERE key = 'store_name')";
    const toast = (w: WindowSession, text: string) =>
      until(`the toast ${text}`, () => w.find(`//div[contains(@class,'toast') and contains(., '${text}')]`));

    const w = await openWindow(base, home.launcher);
    try {
      await signInScreen(w);
      await signIn(w, PINS.owner);
      await topBarTitle(w, 'Dashboard');
      await w.run("location.hash = '#/settings'");
      const backUp = "//button[contains(., 'Back Up Database')]";
      await until('the backup button', () => w.find(backUp));
      await w.click(backUp);
      await chooseInHostDialog('Back Up Database', target, 'save');
      await toast(w, 'Backup saved as shop backup.sqlite');
      const before = sqlite(home.database, counts);
      expect(sqlite(target, counts)).toBe(before);
      expect(sqlite(target, 'PRAGMA integrity_check')).toBe('ok');

      // A change after the backup reaches storvane.sqlite.
      await w.fill("//input[@id='setting-store-name']", 'Renamed After Backup');
      await w.click("//button[@aria-label='Save Changes']");
      await toast(w, 'Settings saved');
      await until('the change on disk', async () =>
        sqlite(home.database, "SELECT value FROM settings WHERE key = 'store_name'") === 'ZNT Renamed After Backup'
          ? true
          : null,
      );

      await w.click("//button[contains(., 'Restore from Backup')]");
      await chooseInHostDialog('Restore from Backup', target, 'open');
      await pressReturnInHostDialog('Confirm Restore');
      await toast(w, 'Backup restored; the previous data is kept as storvane.before-restore-');
      await until('the restored file', async () => (sqlite(home.database, counts) === before ? true : null));
      await signInScreen(w);
      const config = join(home.dir, 'config', 'com.storvane.pos');
      const kept = readdirSync(config).filter((name) => /^storvane\.before-restore-\d{8}-\d{6}\.sqlite$/.test(name));
      expect(kept).toHaveLength(1);
      expect(sqlite(join(config, kept[0]), "SELECT value FROM settings WHERE key = 'store_name'")).toBe(
        'ZNT Renamed After Backup',
      );
    } catch (err) {
      const toasts = await w
        .run("return [...document.querySelectorAll('.toast')].map((t) => t.textContent).join(' | ')")
        .catch((e: unknown) => String(e));
      throw new Error(`${(err as Error).message}; toasts: ${String(toasts)}; log: ${hostLog()}`, { cause: err });
    } finally {
      await w.close();
    }
  }, 300_000);

  /** At the till: one Amul Butter from the quick-add panel, paid in cash, saved; waits for its toast. */
  async function sellOneButter(w: WindowSession, bill: string): Promise<void> {
    await w.click("//section[@aria-label='Quick Add']//button[contains(., 'Amul Butter')]");
    await until('the butter in the cart', () =>
      w.find("//*[contains(@class,'till-line') and @data-product='Amul Butter 500g']"),
    );
    await w.click("//label[span[text()='Cash Tendered']]/input");
    await w.type('500');
    await w.chord('s');
    await until(`the toast of ${bill}`, () =>
      w.find(`//div[contains(@class,'toast') and contains(., 'Bill ${bill} saved successfully')]`),
    );
    await until('the empty cart', () => w.find("//*[text()='Your cart is empty']"));
  }

  /** Starts the host once more on the home's folder, outside the driver; its exit status and output. */
  function launchAgain(home: Home): Promise<{ status: number | null; output: string }> {
    return new Promise((resolve, reject) => {
      const env: NodeJS.ProcessEnv = { ...process.env, DISPLAY: display };
      delete env.STORVANE_AUTOMATION;
      const child = spawn(home.launcher, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
      let output = '';
      child.stdout?.on('data', (d: Buffer) => (output += d.toString()));
      child.stderr?.on('data', (d: Buffer) => (output += d.toString()));
      const timer = setTimeout(() => {
        child.kill('SIGKILL');
        reject(new Error(`the second copy did not leave within 60 s: ${output}`));
      }, 60_000);
      child.once('exit', (status) => {
        clearTimeout(timer);
        resolve({ status, output });
      });
    });
  }

  it('a second copy on the same configuration folder brings the first forward and leaves; the first keeps every sale', async () => {
    const home = await seededHome('twice', SHOP_SQL);
    const w = await openWindow(base, home.launcher);
    // What each round saw, for the repeated runs that give the figures.
    const record = (line: object) => {
      if (process.env.STORVANE_TWO_COPY_LOG)
        writeFileSync(process.env.STORVANE_TWO_COPY_LOG, `${JSON.stringify(line)}\n`, { flag: 'a' });
    };
    try {
      await signInScreen(w);
      const firstPid = Number(readFileSync(home.pidFile, 'utf8'));
      await signIn(w, PINS.cashier);
      expect(await topBarTitle(w, 'Billing')).toBe('Billing');
      await sellOneButter(w, 'BILL-00001');

      const second = await launchAgain(home);
      const firstRuns = running(firstPid);
      const check = sqlite(home.database, 'PRAGMA integrity_check');
      const bills = sqlite(home.database, 'SELECT group_concat(bill_number) FROM bills');
      record({ secondExit: second.status, firstRunning: firstRuns, integrity: check, bills });
      expect(second.status, second.output).toBe(0);
      expect(second.output).toContain('its window was brought to the front');
      expect(firstRuns).toBe(true);
      expect(check).toBe('ok');
      expect(bills).toBe('BILL-00001');
      // The second says so only on the first's answer, which the first sends once its window is
      // brought forward. (The first's own log line reaches host.log through the driver, which may
      // hold it back, so it is no signal to wait for.)

      // It goes on working, and its file with it.
      await sellOneButter(w, 'BILL-00002');
      expect(sqlite(home.database, 'PRAGMA integrity_check')).toBe('ok');
      expect(sqlite(home.database, 'SELECT group_concat(bill_number) FROM bills')).toBe('BILL-00001,BILL-00002');
      expect(sqlite(home.database, "SELECT stock_quantity FROM products WHERE barcode = '8901262150019'")).toBe('18');
    } catch (err) {
      throw new Error(`${(err as Error).message}; log: ${hostLog()}`, { cause: err });
    } finally {
      await w.close();
    }
  }, 240_000);

  it('a damaged database file is kept aside at start and the window says under which name until dismissed', async () => {
    const home = makeHome(root, 'damaged');
    mkdirSync(join(home.dir, 'config', 'com.storvane.pos'), { recursive: true });
    // The header of a database and nothing readable after it.
    const damaged = Buffer.concat([Buffer.from('SQLite format 3\0'), Buffer.alloc(8192 - 16, 0xee)]);
    writeFileSync(home.database, damaged);
    const w = await openWindow(base, home.launcher);
    try {
      const notice = await until(
        'the notice',
        () => w.text("//div[contains(@class,'toast-notice')]/span[contains(@class,'toast-text')]"),
        60_000,
      );
      const kept =
        /^The database file could not be read and was kept as (storvane\.corrupt-\d{8}-\d{6}\.sqlite)\. Opened a new database\.$/.exec(
          notice,
        );
      expect(kept, notice).not.toBeNull();
      const keptFile = join(home.dir, 'config', 'com.storvane.pos', (kept as RegExpExecArray)[1]);
      expect(readFileSync(keptFile).equals(damaged)).toBe(true);
      await signInScreen(w);
      await w.screenshot(`${SHOTS}host-damaged-file.png`);
      // The new database reached the file; the damaged one stays kept as it was.
      await until('the new database file', async () =>
        existsSync(home.database) && sqlite(home.database, 'PRAGMA integrity_check') === 'ok' ? true : null,
      );
      expect(readdirSync(join(home.dir, 'config', 'com.storvane.pos')).filter((f) => f.includes('corrupt'))).toEqual([
        (kept as RegExpExecArray)[1],
      ]);
      // It stays until the person dismisses it.
      await w.click("//div[contains(@class,'toast-notice')]//button[text()='Dismiss']");
      await until('the notice gone', async () =>
        (await w.find("//div[contains(@class,'toast-notice')]")) === null ? true : null,
      );
    } catch (err) {
      throw new Error(`${(err as Error).message}; log: ${hostLog()}`, { cause: err });
    } finally {
      await w.close();
    }
  }, 180_000);
});
