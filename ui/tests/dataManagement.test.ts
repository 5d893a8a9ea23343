// @vitest-environment jsdom
// The data management card over the real core: the sales export file, the demo store, removing
// all business data and the owner's factory reset, each confirmed first.
import 'fake-indexeddb/auto';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createElement, Fragment } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SalesExportPage } from '../src/sales/billService';
import { loadApp, PINS } from './helpers';

vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.doUnmock('../src/settings/reloadInterface');
  vi.doUnmock('../src/platform/download');
  vi.doUnmock('../src/settings/keptBackups');
  vi.doUnmock('../src/settings/dataAudit');
});

type Row = SalesExportPage['rows'][number];
const row = (id: number, salesman: string | null, createdAt = '2025-03-14 06:30:05', status = 'COMPLETED'): Row => [
  id,
  `BILL-${String(id).padStart(5, '0')}`,
  createdAt,
  salesman,
  3,
  1180.5,
  180.25,
  12,
  1348.75,
  status,
];

/** A page source over a fixed list, newest first, as the core pages it. */
function pagesOf(rows: Row[]) {
  const calls: Array<[number, string | null, number | null]> = [];
  const page = (limit: number, afterCreatedAt: string | null, afterId: number | null): Promise<SalesExportPage> => {
    calls.push([limit, afterCreatedAt, afterId]);
    const start = afterId === null ? 0 : rows.findIndex((r) => r[0] === afterId) + 1;
    const slice = rows.slice(start, start + limit);
    return Promise.resolve({ columns: [], rows: slice, ...(afterId === null ? { total: rows.length } : {}) });
  };
  return { page, calls };
}

describe('sales export text', () => {
  it('quotes every field, doubles inner quotes and keeps the bills in their order across pages', async () => {
    const { buildSalesCsv, SALES_EXPORT_HEADER } = await import('../src/settings/salesExport');
    const rows = [
      row(5, 'Ravi "RK" Kumar'),
      row(3, 'A, B'),
      row(2, ''),
      row(1, 'Asha', '2025-03-14 20:00:00', 'VOID'),
      row(4, null, null as unknown as string),
    ];
    const { page, calls } = pagesOf(rows);
    const progress: Array<[number, number]> = [];
    const csv = await buildSalesCsv(
      {
        page,
        convert: (v) => v,
        noteLines: [],
        onProgress: (d, t) => progress.push([d, t]),
        pause: () => Promise.resolve(),
      },
      2,
    );
    expect(csv).not.toBeNull();
    expect(csv!.startsWith('\uFEFF"Bill #","Date","Time","Salesman","Items",')).toBe(true);
    expect(csv).not.toContain('\r');
    const lines = csv!.slice(1).split('\n');
    expect(lines[0]).toBe(SALES_EXPORT_HEADER.map((h) => `"${h}"`).join(','));
    expect(lines).toHaveLength(1 + rows.length);
    expect(lines.slice(1).map((l) => l.slice(1, 11))).toEqual(rows.map((r) => r[1]));
    expect(lines[1]).toContain(',"Ravi ""RK"" Kumar","3","1180.5","180.25","12","1348.75","COMPLETED"');
    expect(lines[2]).toContain(',"A, B",');
    expect(lines[4]).toMatch(/"VOID"$/);
    expect(lines[5]).toMatch(/^"BILL-00004","","","","3",/);
    // Pages of two, each after the last row of the one before.
    expect(calls).toEqual([
      [2, null, null],
      [2, '2025-03-14 06:30:05', 3],
      [2, '2025-03-14 20:00:00', 1],
    ]);
    expect(progress).toEqual([
      [2, 5],
      [4, 5],
      [5, 5],
    ]);
  });

  it('reads the stored UTC stamp as the local date and time', async () => {
    const { localDateAndTime } = await import('../src/settings/salesExport');
    const at = new Date(Date.UTC(2025, 2, 14, 20, 0, 5));
    // 20:00 UTC is the next morning in India.
    expect(localDateAndTime('2025-03-14 20:00:05')).toEqual([at.toLocaleDateString(), at.toLocaleTimeString()]);
    expect(at.toLocaleDateString()).toBe(new Date(2025, 2, 15).toLocaleDateString());
    expect(localDateAndTime('not a stamp')).toEqual(['not a stamp', '']);
  });

  it('converts amounts and puts the currency note lines first when a display currency is on', async () => {
    const { buildSalesCsv } = await import('../src/settings/salesExport');
    const { convertAmountRounded, currencyNoteLines } = await import('../src/shared/currency');
    const usd = { enabled: true, displayCurrency: 'USD', decimalPlaces: 2, rates: { USD: 0.012 } };
    const { page } = pagesOf([row(1, 'Asha')]);
    const csv = await buildSalesCsv({
      page,
      convert: (v) => convertAmountRounded(v, usd),
      noteLines: currencyNoteLines(usd, new Date(2025, 2, 14, 10, 0, 0)),
    });
    const lines = csv!.slice(1).split('\n');
    expect(lines.slice(0, 3)).toEqual([
      '"# Currency: USD"',
      '"# Exchange Rate: 1 INR = 0.0120 USD"',
      `"# Generated: ${new Date(2025, 2, 14, 10, 0, 0).toLocaleString('en-IN')}"`,
    ]);
    // 1180.5 × 0.012 = 14.166 → 14.17; 1348.75 × 0.012 is 16.18499… in binary → 16.18
    expect(lines[4]).toMatch(/,"14\.17","2\.16","0\.14","16\.18","COMPLETED"$/);
  });

  it.each([
    ['a formula with a link', '=HYPERLINK("http://x","y")', '"\'=HYPERLINK(""http://x"",""y"")"'],
    ['a plus sign', '+1', '"\'+1"'],
    ['a sum', '-2+3', '"\'-2+3"'],
    ['an at sign', '@SUM(A1)', '"\'@SUM(A1)"'],
  ])('keeps a salesman named like %s as text, and a negative amount as a number', async (_, name, cell) => {
    const { buildSalesCsv } = await import('../src/settings/salesExport');
    const refund: Row = [
      1,
      'BILL-00001',
      '2025-03-14 06:30:05',
      name,
      -2,
      -1062.1800000000001,
      -0.1 - 0.2,
      0,
      -1062.18,
      'VOID',
    ];
    const csv = await buildSalesCsv({ page: pagesOf([refund]).page, convert: (v) => v, noteLines: [] });
    const line = csv!.slice(1).split('\n')[1];
    expect(line).toContain(`,${cell},`);
    expect(line.endsWith(`${cell},"-2","-1062.18","-0.3","0","-1062.18","VOID"`)).toBe(true);
  });

  it('writes rupees and says so when the display currency has no usable rate', async () => {
    const { buildSalesCsv } = await import('../src/settings/salesExport');
    const { convertAmountRounded, convertedDecimals, currencyNoteLines } = await import('../src/shared/currency');
    const noRate = { enabled: true, displayCurrency: 'USD', decimalPlaces: 4, rates: { USD: 0 } };
    const csv = await buildSalesCsv({
      page: pagesOf([row(1, 'Asha')]).page,
      convert: (v) => convertAmountRounded(v, noRate),
      decimals: convertedDecimals(noRate),
      noteLines: currencyNoteLines(noRate, new Date(2025, 2, 14, 10, 0, 0)),
    });
    const lines = csv!.slice(1).split('\n');
    expect(lines.slice(0, 2)).toEqual([
      '"# Currency: INR"',
      '"# Exchange rate for USD unavailable; amounts shown in ₹."',
    ]);
    expect(lines[4]).toMatch(/,"1180\.5","180\.25","12","1348\.75","COMPLETED"$/);
  });

  it('gives nothing when there are no bills, and names the file by the local date', async () => {
    const { buildSalesCsv, salesExportFileName } = await import('../src/settings/salesExport');
    expect(await buildSalesCsv({ page: pagesOf([]).page, convert: (v) => v, noteLines: [] })).toBeNull();
    // 23:30 on 14 March local time is already 14 March, whatever the UTC date.
    expect(salesExportFileName(new Date(2025, 2, 14, 23, 30))).toBe('Storvane_Sales_2025-03-14.csv');
    expect(salesExportFileName(new Date(2025, 2, 15, 0, 10))).toBe('Storvane_Sales_2025-03-15.csv');
  });
});

/**
 * The card over the real core; `throughStores` opens the database as the application does, which
 * the backup before a wipe needs (it copies the open database out).
 */
async function openCard(role: 'SUPERADMIN' | 'ADMIN' = 'SUPERADMIN', throughStores = false) {
  const reloads = vi.fn();
  vi.doMock('../src/settings/reloadInterface', () => ({ reloadInterface: reloads }));
  const downloads: Array<{ content: string; name: string }> = [];
  vi.doMock('../src/platform/download', async (original) => ({
    ...(await original<typeof import('../src/platform/download')>()),
    downloadTextFile: (content: string, name: string) => {
      downloads.push({ content, name });
      return Promise.resolve(true);
    },
  }));
  // The automatic backups kept in the browser's storage; a test can make the next one fail.
  const backups: Array<{ bytes: Uint8Array; name: string }> = [];
  const backupFails = { next: false };
  vi.doMock('../src/settings/keptBackups', async (original) => {
    const real = await original<typeof import('../src/settings/keptBackups')>();
    return {
      ...real,
      keepBackup: async (name: string, image: Uint8Array, at?: Date) => {
        if (backupFails.next) {
          backupFails.next = false;
          throw new Error('disk full');
        }
        backups.push({ bytes: image.slice(), name });
        return real.keepBackup(name, image, at);
      },
    };
  });
  // Each audit row with the number of bills there were when it was added.
  const audits: Array<{ action: string; details: string; bills: number }> = [];
  vi.doMock('../src/settings/dataAudit', async (original) => {
    const real = await original<typeof import('../src/settings/dataAudit')>();
    return {
      ...real,
      auditDataAction: async (action: Parameters<typeof real.auditDataAction>[0], details: string) => {
        audits.push({ action, details, bills: (await core.callCore('getAllSalesData')).length });
        return real.auditDataAction(action, details);
      },
    };
  });
  const { core, database } = await loadApp();
  if (throughStores) await database.initDatabase(PINS);
  else await core.openNew(false, PINS);
  const { useSessionStore } = await import('../src/access/sessionStore');
  useSessionStore.setState({ user: { id: 1, username: 'Owner', role, totp_enrolled: 0 } });
  const toasts: string[] = [];
  (await import('../src/shared/toast')).subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  const { DataManagementCard } = await import('../src/settings/DataManagementCard');
  const { AdminAuthDialog } = await import('../src/access/AdminAuthDialog');
  render(createElement(Fragment, null, createElement(DataManagementCard), createElement(AdminAuthDialog)));
  await screen.findByRole('heading', { name: 'Data Management' });
  const count = async (table: 'bills' | 'products' | 'customers') =>
    table === 'bills'
      ? (await core.callCore('getAllSalesData')).length
      : table === 'products'
        ? (await core.callCore('getAllProducts')).length
        : (await core.callCore('getAllCustomers')).length;
  const confirm = vi.spyOn(window, 'confirm');
  const click = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
  return { core, toasts, reloads, downloads, backups, backupFails, audits, count, confirm, click };
}

describe('data management card', () => {
  it('populates a demo store for the owner after confirmation and a kept backup, says what it made and reloads a second later', async () => {
    const { core, toasts, reloads, backups, backupFails, audits, count, confirm, click } = await openCard(
      'SUPERADMIN',
      true,
    );
    const before = await count('products');
    confirm.mockReturnValueOnce(false);
    click('Populate Demo');
    await waitFor(() => expect(confirm).toHaveBeenCalledTimes(1));
    expect(confirm.mock.calls[0][0]).toBe(
      'This will replace all current business data (products, bills, customers, salesmen, expenses) with a freshly generated demo store. Continue?',
    );
    expect(await count('products')).toBe(before);

    // Without its backup nothing is generated.
    backupFails.next = true;
    confirm.mockReturnValueOnce(true);
    click('Populate Demo');
    await waitFor(() =>
      expect(toasts).toContain(
        'error: The backup before removing could not be written, so nothing was removed: disk full',
      ),
    );
    expect([await count('products'), await count('bills')]).toEqual([before, 0]);
    expect(backups).toHaveLength(0);
    expect(audits).toEqual([]);

    confirm.mockReturnValueOnce(true);
    click('Populate Demo');
    await waitFor(() => expect(toasts.some((t) => t.startsWith('success: Demo data generated:'))).toBe(true), {
      timeout: 10_000,
    });
    const [products, customers, bills] = [await count('products'), await count('customers'), await count('bills')];
    expect(toasts).toContain(
      `success: Demo data generated: ${products} products, ${customers} customers, ${bills} bills!`,
    );
    expect(products).toBeGreaterThanOrEqual(180);
    expect(backups).toHaveLength(1);
    expect(toasts).toContain(`info: The data before it is kept in the backup ${backups[0].name}.`);
    // The backup is the shop before the demo store: its two products, no bills.
    const probe = await loadApp();
    await probe.core.openImage(backups[0].bytes, PINS);
    expect((await probe.core.callCore('getAllProducts')).length).toBe(before);
    // The backup's row comes before the generation, the demo store's after it.
    expect(audits.map((a) => [a.action, a.bills > 0])).toEqual([
      ['BACKUP', false],
      ['POPULATE_DEMO', true],
    ]);
    expect(audits[0].details).toBe(backups[0].name);
    expect(audits[1].details).toBe(
      `${products} products, ${customers} customers, ${bills} bills; backup ${backups[0].name}`,
    );
    expect(reloads).not.toHaveBeenCalled();
    await waitFor(() => expect(reloads).toHaveBeenCalledTimes(1), { timeout: 3_000 });
    expect((await core.callCore('getAllSalesData'))[0].bill_number).toMatch(/^BILL-\d{5}$/);
  });

  it('removes all business data after the written confirmation and a backup, keeps users and restarts ids', async () => {
    const { core, toasts, reloads, backups, backupFails, audits, count, confirm, click } = await openCard(
      'SUPERADMIN',
      true,
    );
    await core.callCore('generateDemoStore', { seed: 3 });
    const users = await core.callCore('listUsers');
    const bills = await count('bills');

    confirm.mockReturnValueOnce(false);
    click('Remove All Data');
    await waitFor(() => expect(confirm).toHaveBeenCalledTimes(1));
    expect(await count('bills')).toBe(bills);

    // Without its backup nothing is removed.
    backupFails.next = true;
    confirm.mockReturnValueOnce(true);
    click('Remove All Data');
    await waitFor(() =>
      expect(toasts).toContain(
        'error: The backup before removing could not be written, so nothing was removed: disk full',
      ),
    );
    expect(await count('bills')).toBe(bills);
    expect(backups).toHaveLength(0);

    confirm.mockReturnValueOnce(true);
    click('Remove All Data');
    await waitFor(() => expect(toasts.some((t) => t.startsWith('success: All business data removed.'))).toBe(true));
    expect(backups).toHaveLength(1);
    const [{ bytes, name }] = backups;
    expect(name).toMatch(/^Storvane_Backup_\d{4}-\d{2}-\d{2}_\d{2}-?\d{2}-?\d{2}\.sqlite$/);
    expect(toasts).toContain(
      `success: All business data removed. Restoring a clean app… The data before it is kept in the backup ${name}.`,
    );
    // The backup is the shop as it was: it passes the restore's own check.
    expect(new TextDecoder().decode(bytes.subarray(0, 15))).toBe('SQLite format 3');
    expect(await core.checkBackupImage(bytes)).toBeNull();
    const { REMOVE_ALL_MESSAGE } = await import('../src/settings/dataActions');
    expect(confirm.mock.calls[1][0]).toBe(REMOVE_ALL_MESSAGE);
    expect(REMOVE_ALL_MESSAGE.split('\n')).toHaveLength(16);
    expect([await count('bills'), await count('products'), await count('customers')]).toEqual([0, 0, 0]);
    expect(await core.callCore('listUsers')).toEqual(users);
    expect(audits).toEqual([
      { action: 'BACKUP', details: name, bills },
      { action: 'REMOVE_ALL_DATA', details: `Backup ${name}`, bills: 0 },
    ]);
    await waitFor(() => expect(reloads).toHaveBeenCalledTimes(1), { timeout: 3_000 });
    expect((await core.callCore('findOrCreateCustomer', '9876543210', 'Asha', null, null)).id).toBe(1);
  });

  it('exports every bill as CSV with the byte-order mark, header and a row per bill', async () => {
    const { core, toasts, downloads, click } = await openCard();
    click('Export Sales History (Excel/CSV)');
    await waitFor(() => expect(toasts).toContain('info: No data to export'));
    expect(downloads).toHaveLength(0);

    const made = await core.callCore('generateDemoStore', { seed: 21 });
    click('Export Sales History (Excel/CSV)');
    await waitFor(() => expect(toasts).toContain('success: Sales data exported as CSV/Excel'));
    expect(downloads).toHaveLength(1);
    const { content, name } = downloads[0];
    expect(name).toMatch(/^Storvane_Sales_\d{4}-\d{2}-\d{2}\.csv$/);
    expect(content.charCodeAt(0)).toBe(0xfeff);
    const lines = content.slice(1).split('\n');
    expect(lines[0]).toBe('"Bill #","Date","Time","Salesman","Items","Subtotal","Tax","Discount","Net Total","Status"');
    expect(lines).toHaveLength(1 + made.bills);
    const voided = lines.filter((l) => l.endsWith(',"VOID"'));
    expect(voided).toHaveLength(made.voidedBills);
  });

  it('resets to factory for the owner: a backup first, then wipes data, deletes product pictures and reloads', async () => {
    const { core, reloads, backups, toasts, audits, count, confirm, click } = await openCard('SUPERADMIN', true);
    await core.callCore('generateDemoStore', { seed: 4 });
    const deleted = vi.spyOn(indexedDB, 'deleteDatabase');
    confirm.mockReturnValueOnce(true);
    click('Reset to Factory');
    // The backup of a whole demo store comes first, then the wipe and the reload a second later.
    await waitFor(() => expect(reloads).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    const { FACTORY_RESET_MESSAGE } = await import('../src/settings/dataActions');
    expect(confirm).toHaveBeenCalledWith(FACTORY_RESET_MESSAGE);
    expect(deleted).toHaveBeenCalledWith('storvane-images');
    expect(await count('bills')).toBe(0);
    expect(backups).toHaveLength(1);
    expect(toasts).toContain(
      `success: Factory reset done. The data before it is kept in the backup ${backups[0].name}.`,
    );
    expect(audits.map((a) => [a.action, a.details, a.bills === 0])).toEqual([
      ['BACKUP', backups[0].name, false],
      ['FACTORY_RESET', `Backup ${backups[0].name}`, true],
    ]);
  });

  it('shows the demo store, backups and the factory reset to the owner only', async () => {
    const cases: Array<['SUPERADMIN' | 'ADMIN', boolean]> = [
      ['ADMIN', false],
      ['SUPERADMIN', true],
    ];
    for (const [role, shown] of cases) {
      await openCard(role);
      expect(screen.getByRole('button', { name: 'Remove All Data' })).toBeTruthy();
      for (const name of ['Populate Demo', 'Back Up Database', 'Reset to Factory'])
        expect(screen.queryByRole('button', { name }) !== null, `${role} ${name}`).toBe(shown);
      cleanup();
    }
  });
});
