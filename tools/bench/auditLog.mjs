// The owner's audit trail in the WebAssembly core in headless Chromium, on S3 with 200,000 audit
// rows: a page of rows (first and deep), and a filter change by kind, by date range and by text;
// medians per figure. The trail is made once from S3 with sqlite3: a CREATE_BILL row per bill at
// its stamp, a VOID_BILL row two hours after each voided bill, and other kinds spread over the
// same years to make up 200,000, all in time order.
//   node tools/bench/auditLog.mjs [--runs N] [--wasm DIR] [--native DIR] [--without-s3]
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, renameSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchImage, openBenchPage } from './wasmPage.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(option('--runs', '21'));
const nativeDir = resolve(root, option('--native', 'build/native'));
const wasmDir = resolve(root, option('--wasm', 'build/wasm/core'));
const benchDir = join(root, 'build', 'bench-audit-log');
mkdirSync(benchDir, { recursive: true });
const ROWS = 200_000;

// --without-s3: the same trail in an image holding nothing else (the core adds the rest of the
// schema when it opens it), with bills standing in for S3's over three years; for a machine
// where the S3 generator is not built.
const withoutS3 = process.argv.includes('--without-s3');
const image = join(benchDir, withoutS3 ? 'trail-only.sqlite' : 's3-audit.sqlite');
if (!existsSync(image)) {
  console.log(`Writing ${ROWS} audit rows (once)...`);
  const part = `${image}.part`;
  if (withoutS3) {
    execFileSync('sqlite3', [
      part,
      `CREATE TABLE audit_log (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id TEXT NOT NULL,
         action TEXT NOT NULL, details TEXT, created_at DATETIME DEFAULT CURRENT_TIMESTAMP);
       CREATE TABLE bills (id INTEGER PRIMARY KEY, bill_number TEXT, net_amount REAL, status TEXT,
         created_at DATETIME);
       WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 165000)
       INSERT INTO bills SELECT i, printf('BILL-%05d', i), 100 + (i * 37) % 4000,
         CASE WHEN i % 150 = 0 THEN 'VOID' ELSE 'COMPLETED' END,
         datetime(unixepoch('2023-12-01') + i * 570, 'unixepoch') FROM k;`,
    ]);
  } else {
    const s3 = benchImage({
      nativeDir,
      benchDir: join(nativeDir, 'bench'),
      name: 's3.sqlite',
      tool: 'storvane-gen-s3',
      shared: join(root, 'build', 'bench', 's3.sqlite'),
    });
    copyFileSync(s3, part);
  }
  execFileSync('sqlite3', [
    part,
    `DELETE FROM audit_log;
     WITH RECURSIVE
       span AS (SELECT MIN(created_at) AS lo, MAX(created_at) AS hi FROM bills),
       made AS (
         SELECT 'SYSTEM' AS user_id, 'CREATE_BILL' AS action,
                'Bill #' || bill_number || ' generated successfully. Total: ₹' || printf('%.2f', net_amount) || '.' AS details,
                created_at AS at FROM bills
         UNION ALL
         SELECT '1', 'VOID_BILL',
                'Bill ' || bill_number || ' voided. Amount: ₹' || printf('%.2f', net_amount) || '. Reason: ' ||
                  CASE id % 4 WHEN 0 THEN 'Customer returned it' WHEN 1 THEN 'Wrong item rung up'
                              WHEN 2 THEN 'Billed twice' ELSE 'Damaged in store' END,
                datetime(created_at, '+2 hours') FROM bills WHERE status = 'VOID'),
       n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${ROWS} - (SELECT COUNT(*) FROM made)),
       other AS (
         SELECT CASE i % 4 WHEN 0 THEN '1' WHEN 1 THEN '2' WHEN 2 THEN '1' ELSE 'SYSTEM' END AS user_id,
                CASE i % 4 WHEN 0 THEN 'SETTING_CHANGED' WHEN 1 THEN 'SUPERVISOR_APPROVAL'
                           WHEN 2 THEN 'BACKUP' ELSE 'USER_PIN_CHANGED' END AS action,
                CASE i % 4 WHEN 0 THEN 'Setting daily_report_time changed from "20:00" to "21:' || printf('%02d', i % 60) || '"'
                           WHEN 1 THEN 'Discount of ' || (i % 40) || '% approved on the till'
                           WHEN 2 THEN 'Backup storvane-' || i || '.sqlite written'
                           ELSE 'PIN of user ' || (i % 5) || ' changed' END AS details,
                datetime(unixepoch(lo) + (unixepoch(hi) - unixepoch(lo)) * i / ${ROWS}, 'unixepoch') AS at
         FROM n, span)
     INSERT INTO audit_log (user_id, action, details, created_at)
       SELECT user_id, action, details, at FROM (SELECT * FROM made UNION ALL SELECT * FROM other) ORDER BY at;
     ${withoutS3 ? 'DROP TABLE bills;' : ''}
     VACUUM;`,
  ]);
  renameSync(part, image);
}

const { page, url, close } = await openBenchPage({ root, benchDir, wasmDir });
let out;
try {
  out = await page.evaluate(
    async ({ imageUrl, runs }) => {
      const { call, timeCalls } = globalThis.svBench;
      await globalThis.svBench.create(true);
      await globalThis.svBench.open(imageUrl);
      const owner = call('listUsers', []).find((u) => u.role === 'SUPERADMIN').id;
      const first = call('getAuditLog', [owner, { limit: 1 }]);
      const total = first.total;
      const newest = first.rows[0][1].slice(0, 10);
      const middleId = first.rows[0][0] - Math.floor(total / 2);
      const dayBefore = (iso, days) =>
        new Date(Date.parse(`${iso}T00:00:00Z`) - days * 86_400_000).toISOString().slice(0, 10);
      const page = 200;
      const figures = [
        ['first page, no filter', { limit: page }],
        ['a page half way down', { limit: page, beforeId: middleId }],
        ['kind VOID_BILL (rare)', { kind: 'VOID_BILL', limit: page }],
        ['kind CREATE_BILL (most rows)', { kind: 'CREATE_BILL', limit: page }],
        ['kind BACKUP, a page half way down', { kind: 'BACKUP', limit: page, beforeId: middleId }],
        ['one day (the newest)', { from: newest, to: newest, limit: page }],
        ['one day a year back', { from: dayBefore(newest, 365), to: dayBefore(newest, 365), limit: page }],
        ['30 days', { from: dayBefore(newest, 29), to: newest, limit: page }],
        ['the first month of the trail', { from: dayBefore(newest, 1060), to: dayBefore(newest, 1030), limit: page }],
        ['a year', { from: dayBefore(newest, 364), to: newest, limit: page }],
        ['kind VOID_BILL in 30 days', { kind: 'VOID_BILL', from: dayBefore(newest, 29), to: newest, limit: page }],
        ['kind CREATE_BILL in a year', { kind: 'CREATE_BILL', from: dayBefore(newest, 364), to: newest, limit: page }],
        ['text "Damaged in store" (few rows)', { search: 'Damaged in store', limit: page }],
        ['text "BILL-0012" (many rows)', { search: 'BILL-0012', limit: page }],
        ['text matching nothing', { search: 'no such words', limit: page }],
        [
          'text and kind and 30 days',
          { search: 'billed', kind: 'VOID_BILL', from: dayBefore(newest, 29), to: newest, limit: page },
        ],
      ];
      return {
        total,
        rows: figures.map(([name, filter]) => {
          let r;
          const t = timeCalls(() => {
            r = call('getAuditLog', [owner, filter]);
          }, runs);
          return { name, ...t, size: `${r.rows.length} rows${r.total === undefined ? '' : ` of ${r.total}`}` };
        }),
      };
    },
    { imageUrl: url(image), runs },
  );
} finally {
  await close();
}
const ms = (n) => `${n < 1 ? n.toFixed(2) : n.toFixed(1)} ms`;
console.log(`\nAudit log on ${image} (${out.total} rows); median (fastest) of ${runs}, WebAssembly in Chromium`);
console.log('| figure | WebAssembly (Chromium) | answer |\n|---|---|---|');
for (const f of out.rows) console.log(`| ${f.name} | ${ms(f.ms)} (${ms(f.min)}) | ${f.size} |`);
