// Reading customer files: quoted fields, header spelling, row numbers, and the batches that save
// them with their log lines.
import { describe, expect, it } from 'vitest';
import {
  fileSizeText,
  importInBatches,
  importRowsOf,
  importToast,
  parseCustomerCsv,
  SAMPLE_CSV,
} from '../src/customers/customerImport';
import type { ImportRow, ImportRowResult } from '../src/customers/customerService';

function rowsOf(text: string): ImportRow[] {
  const parsed = parseCustomerCsv(text);
  if (!parsed.ok) throw new Error(`refused: ${parsed.problem}`);
  return importRowsOf(parsed.columns, parsed.records);
}

describe('parseCustomerCsv', () => {
  it('keeps a quoted comma and doubled quotes inside one field', () => {
    const rows = rowsOf(
      'name,phone,address,city\n"Rao, Asha",9000000001,"12, MG Road","Bengaluru"\nBen "B" Das,9000000002,"Flat 4, ""Sea View""",Mumbai\n',
    );
    expect(rows.map((r) => [r.name, r.address, r.city])).toEqual([
      ['Rao, Asha', '12, MG Road', 'Bengaluru'],
      ['Ben "B" Das', 'Flat 4, "Sea View"', 'Mumbai'],
    ]);
  });

  it.each([
    ['capitals and a blank after the comma', 'Name, Phone\nAsha,9000000001\n'],
    ['CRLF line ends', 'name,phone\r\nAsha,9000000001\r\n'],
    ['columns in another order', 'email,PHONE,NAME\na@x.in,9000000001,Asha\n'],
    ['blank lines around', '\nname,phone\n\n  \nAsha,9000000001\n\n'],
  ])('accepts a header with %s', (_, text) => {
    expect(rowsOf(text)).toEqual([expect.objectContaining({ row: 2, name: 'Asha', phone: '9000000001' })]);
  });

  it.each([
    ['', 'too-short'],
    ['name,phone\n', 'too-short'],
    ['\n\nname,phone\n   \n', 'too-short'],
    ['name,mobile\nAsha,9000000001\n', 'no-name-or-phone'],
    ['fullname,phone\nAsha,9000000001\n', 'no-name-or-phone'],
  ])('refuses %j as %s', (text, problem) => {
    expect(parseCustomerCsv(text)).toEqual({ ok: false, problem });
  });

  it('numbers rows from 2 without counting blank lines, trims fields, leaves absent columns empty', () => {
    const rows = rowsOf('name,phone,points\n  Asha  , 9000000001 , 200 \n\nBen,9000000002\n');
    expect(rows).toEqual([
      {
        row: 2,
        name: 'Asha',
        phone: '9000000001',
        email: '',
        city: '',
        address: '',
        tier: '',
        points: '200',
        dob: '',
        anniversary: '',
      },
      {
        row: 3,
        name: 'Ben',
        phone: '9000000002',
        email: '',
        city: '',
        address: '',
        tier: '',
        points: '',
        dob: '',
        anniversary: '',
      },
    ]);
  });

  it('reads the sample file it offers: two rows with city, address, tier and points', () => {
    const parsed = parseCustomerCsv(SAMPLE_CSV);
    expect(parsed.ok && parsed.columns).toEqual([
      'name',
      'phone',
      'email',
      'city',
      'address',
      'tier',
      'points',
      'segment',
    ]);
    const rows = rowsOf(SAMPLE_CSV);
    expect(rows.map((r) => [r.city, r.tier, r.points])).toEqual([
      ['Delhi', 'Bronze', '0'],
      ['Mumbai', 'Silver', '200'],
    ]);
    expect(rows[0].address).toContain(',');
    expect(rows[1].address).toBe('');
    for (const r of rows) expect(r.phone).toMatch(/^\d{10}$/);
  });
});

describe('importInBatches', () => {
  const many = (n: number): ImportRow[] =>
    Array.from({ length: n }, (_, i) => ({
      row: i + 2,
      name: `C${i}`,
      phone: String(9000000000 + i),
      email: '',
      city: '',
      address: '',
      tier: '',
      points: '',
      dob: '',
      anniversary: '',
    }));

  it('sends batches in order, reports progress after each, and counts the outcome', async () => {
    const sent: number[][] = [];
    const progress: Array<[number, number]> = [];
    const save = async (batch: ImportRow[]): Promise<ImportRowResult[]> => {
      sent.push(batch.map((r) => r.row));
      return batch.map((r) =>
        r.row % 4 === 0
          ? { row: r.row, ok: false, message: `Row ${r.row}: Failed — phone "x" already exists` }
          : { row: r.row, ok: true, id: r.row, message: `Row ${r.row}: "C" imported successfully` },
      );
    };
    const out = await importInBatches(many(7), save, (d, t) => progress.push([d, t]), 3);
    expect(sent).toEqual([[2, 3, 4], [5, 6, 7], [8]]);
    expect(progress).toEqual([
      [3, 7],
      [6, 7],
      [7, 7],
    ]);
    expect(out.imported).toBe(5);
    expect(out.failed).toBe(2);
    expect(out.log.map((l) => l.kind)).toEqual(['ok', 'ok', 'failed', 'ok', 'ok', 'ok', 'failed']);
  });

  it('logs every row of a batch the core refused whole, and goes on with the next', async () => {
    let call = 0;
    const save = async (batch: ImportRow[]): Promise<ImportRowResult[]> => {
      call += 1;
      if (call === 1) throw new Error('database is locked');
      return batch.map((r) => ({ row: r.row, ok: true, message: `Row ${r.row}: ok` }));
    };
    const out = await importInBatches(many(4), save, () => undefined, 2);
    expect(out.log.map((l) => l.text)).toEqual([
      'Row 2: Failed — database is locked',
      'Row 3: Failed — database is locked',
      'Row 4: ok',
      'Row 5: ok',
    ]);
    expect([out.imported, out.failed]).toEqual([2, 2]);
  });
});

describe('import texts', () => {
  it.each([
    [1, 0, 'Imported 1 customer'],
    [2, 0, 'Imported 2 customers'],
    [1, 3, 'Imported 1 customer, 3 failed'],
    [10000, 1, 'Imported 10000 customers, 1 failed'],
  ])('%i imported, %i failed: %s', (imported, failed, text) => {
    expect(importToast(imported, failed)).toBe(text);
  });

  it.each([
    [0, '0.0 KB'],
    [1536, '1.5 KB'],
    [1024 * 1024, '1024.0 KB'],
  ])('%i bytes show as %s', (bytes, text) => {
    expect(fileSizeText(bytes)).toBe(text);
  });
});
