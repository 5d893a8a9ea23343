// The cells every interface sheet is written with: text that a spreadsheet would run as a formula
// stays text, numbers stay numbers (negative ones too) and amounts carry no float dust.
import { describe, expect, it } from 'vitest';
import { csvAmount, csvNumber, csvRow, csvSheet, csvText } from '../src/shared/csv';

describe('csvText', () => {
  it.each([
    ['plain text', 'Rice', '"Rice"'],
    ['empty', '', '""'],
    ['absent', null, '""'],
    ['a comma and quotes', 'Oil "Gold", 1L', '"Oil ""Gold"", 1L"'],
    ['a formula with a link', '=HYPERLINK("http://x","y")', '"\'=HYPERLINK(""http://x"",""y"")"'],
    ['a plus sign', '+1', '"\'+1"'],
    ['a minus sign', '-2+3', '"\'-2+3"'],
    ['an at sign', '@SUM(A1)', '"\'@SUM(A1)"'],
    ['a leading tab', '\t=1', '"\'\t=1"'],
    ['a leading carriage return', '\r=1', '"\'\r=1"'],
    ['a lone minus', '-', '"\'-"'],
    ['a formula sign further in', 'Rice = 1kg', '"Rice = 1kg"'],
    ['a hyphen inside', 'A-1', '"A-1"'],
    ['a blank before the sign', ' =1', '" =1"'],
  ])('%s', (_, value, cell) => {
    expect(csvText(value)).toBe(cell);
  });
});

describe('numbers and amounts', () => {
  it.each([
    [1062.1800000000001, '"1062.18"', '"1062.18"'],
    [0.1 + 0.2, '"0.3"', '"0.30"'],
    [-12.5, '"-12.5"', '"-12.50"'],
    [1180, '"1180"', '"1180.00"'],
    [1.005, '"1.01"', '"1.01"'],
    [2.675, '"2.68"', '"2.68"'],
    [-1.005, '"-1.01"', '"-1.01"'],
    [-0.001, '"0"', '"0.00"'],
    [-0, '"0"', '"0.00"'],
    [Number.NaN, '""', '""'],
    [Number.POSITIVE_INFINITY, '""', '""'],
    [null, '""', '""'],
  ])('%s is the number %s and the amount %s', (value, number, amount) => {
    expect(csvNumber(value)).toBe(number);
    expect(csvAmount(value)).toBe(amount);
  });

  it.each([
    [16.184999, 4, '"16.185"', '"16.1850"'],
    [1800.4, 0, '"1800"', '"1800"'],
    [12.3456, 3, '"12.346"', '"12.346"'],
  ])('%s with %s decimals', (value, decimals, number, amount) => {
    expect(csvNumber(value, decimals)).toBe(number);
    expect(csvAmount(value, decimals)).toBe(amount);
  });
});

describe('rows and sheets', () => {
  it('joins written cells: a hostile name stays text next to a negative amount that stays a number', () => {
    expect(csvRow([csvText('-2+3'), csvAmount(-2), csvNumber(3)])).toBe('"\'-2+3","-2.00","3"');
  });

  it('opens with a byte-order mark and writes an empty row as an empty line', () => {
    expect(csvSheet([[csvText('Oil "Gold", 1L'), csvText('x')], [], [csvText('y')]])).toBe(
      '\uFEFF"Oil ""Gold"", 1L","x"\n\n"y"',
    );
  });
});
