// The audit trail's CSV: every field quoted, a text a spreadsheet would run kept as text, local
// date and time, the user's name where the row has one.
import { describe, expect, it } from 'vitest';
import { buildAuditLogCsv, neutralised, type AuditRow } from '../src/reports/auditLogService';

const row = (over: Partial<AuditRow>): AuditRow => ({
  id: 1,
  created_at: '2024-06-09 18:40:00',
  user_id: '1',
  user_name: 'Owner',
  action: 'VOID_BILL',
  details: 'Bill BILL-00001 voided',
  ...over,
});

describe('audit log CSV', () => {
  it.each([
    ['=SUM(A1:A9)', "'=SUM(A1:A9)"],
    ['+91 98765', "'+91 98765"],
    ['-5', "'-5"],
    ['@cmd', "'@cmd"],
    ['\tTabbed', "'\tTabbed"],
    ['\rReturn', "'\rReturn"],
    ['Plain = text', 'Plain = text'],
    ['', ''],
    ["'quoted already", "'quoted already"],
  ])('keeps %j as text: %j', (text, expected) => {
    expect(neutralised(text)).toBe(expected);
  });

  it('quotes every field, doubles inner quotes, neutralises each text field and writes local time', () => {
    const csv = buildAuditLogCsv([
      row({ details: 'Setting store_name changed from "ZNT A" to "ZNT B"' }),
      row({ id: 2, user_id: '=HYPERLINK("x")', user_name: null, action: 'SETTING_CHANGED', details: '-1+2' }),
      row({ id: 3, user_id: 'SYSTEM', user_name: null, details: null }),
    ]);
    expect(csv.charCodeAt(0)).toBe(0xfeff);
    expect(csv.endsWith('\n')).toBe(true);
    const lines = csv.slice(1, -1).split('\n');
    expect(lines[0]).toBe('"Date","Time","User","Action","Details"');
    // 18:40 UTC is 00:10 the next day in Kolkata, where the tests run.
    const [date, time] = [
      new Intl.DateTimeFormat().format(new Date(Date.UTC(2024, 5, 9, 18, 40))),
      new Intl.DateTimeFormat(undefined, { hour: 'numeric', minute: 'numeric', second: 'numeric' }).format(
        new Date(Date.UTC(2024, 5, 9, 18, 40)),
      ),
    ];
    expect(date).toMatch(/10/);
    expect(lines[1]).toBe(
      `"${date}","${time}","Owner","VOID_BILL","Setting store_name changed from ""ZNT A"" to ""ZNT B"""`,
    );
    expect(lines[2]).toBe(`"${date}","${time}","'=HYPERLINK(""x"")","SETTING_CHANGED","'-1+2"`);
    expect(lines[3]).toBe(`"${date}","${time}","SYSTEM","VOID_BILL",""`);
    expect(lines).toHaveLength(4);
  });
});
