// The printed shelf label: its size and switches from the settings, escaping, and the bars.
import { describe, expect, it, vi } from 'vitest';

const EAN13 = '5901234123457';

/** printLabel with the given settings; answers the one document handed to the print path. */
async function printed(
  settings: Record<string, string>,
  label: Record<string, unknown>,
  format?: string,
): Promise<string> {
  const printHtml = vi.fn<(html: string) => void>();
  vi.doMock('../src/platform/print', async (original) => ({
    ...(await original<typeof import('../src/platform/print')>()),
    printHtml,
  }));
  const { useSettingsStore } = await import('../src/data/settingsStore');
  useSettingsStore.setState((s) => ({ settings: { ...s.settings, ...settings } }));
  const { printLabel } = await import('../src/labels/labelDocument');
  printLabel({ name: 'Tea 250g', barcode: EAN13, ...label }, format);
  expect(printHtml).toHaveBeenCalledTimes(1);
  return printHtml.mock.calls[0][0];
}

const body = (html: string) => html.slice(html.indexOf('<body>'));

describe('label document', () => {
  it.each([
    ['the stored size', { label_width: '40', label_height: '25' }, '40mm 25mm'],
    ['the defaults for an unreadable width', { label_width: 'wide', label_height: '20' }, '58mm 20mm'],
    ['the defaults for zero and empty', { label_width: '0', label_height: '' }, '58mm 30mm'],
    ['whole millimetres', { label_width: '62.7', label_height: '29.9' }, '62mm 29mm'],
  ])('takes %s', async (_, settings, size) => {
    const html = await printed(settings, {});
    expect(html).toContain(`size: ${size};`);
    const [w, h] = size.split(' ');
    expect(html).toContain(`width: ${w}; height: ${h};`);
  });

  it.each([
    ['price shown, MRP above it struck through', {}, 90, 100, ['₹90', '₹100'], true],
    ['MRP equal to the price left out', {}, 90, 90, ['₹90'], false],
    ['MRP switched off', { label_show_mrp: '0' }, 90, 100, ['₹90'], false],
    ['no price row at all', { label_show_price: '0' }, 90, 100, [], false],
  ])('%s', async (_, settings, selling_price, mrp, amounts, struck) => {
    const html = body(await printed(settings, { selling_price, mrp }));
    expect(html.match(/₹[\d,]+/g) ?? []).toEqual(amounts);
    expect(html.includes('line-through')).toBe(struck);
  });

  it.each([
    ['"1" with a category', { label_show_category: '1' }, 'Beverages', true],
    ['"0"', { label_show_category: '0' }, 'Beverages', false],
    ['"true" (only "1" counts)', { label_show_category: 'true' }, 'Beverages', false],
    ['"1" without a category', { label_show_category: '1' }, '', false],
  ])('prints the category line for %s', async (_, settings, category, shown) => {
    const html = body(await printed(settings, { category }));
    expect(html.includes('color:#666;">Beverages</div>')).toBe(shown);
  });

  it('escapes every value it puts in', async () => {
    const html = await printed(
      { store_name: 'A&B <Mart>', label_show_category: '1' },
      { name: '<script>alert(1)</script>', barcode: '"><img src=x onerror=alert(1)>', category: "Kid's <b>" },
    );
    expect(html).not.toContain('<script>alert');
    expect(html).not.toContain('<img src=x');
    expect(html).not.toContain('<b>');
    expect(html).toContain('&lt;script&gt;alert(1)&lt;/script&gt;');
    expect(html).toContain('A&amp;B &lt;Mart&gt;');
    expect(html).toContain('&quot;&gt;&lt;img src=x onerror=alert(1)&gt;');
    expect(html).toContain('Kid&#39;s &lt;b&gt;');
  });

  it.each([
    ['a valid EAN-13 as EAN-13', EAN13, 'EAN-13', true],
    ['a wrong check digit as EAN-13', '5901234123458', 'EAN-13', false],
    ['the same wrong check digit as Code 128', '5901234123458', 'CODE128', true],
    ['letters as EAN-8', 'ABCDEFGH', 'EAN-8', false],
    ['an empty value', '', 'CODE128', false],
  ])('draws bars for %s, else "barcode unavailable"', async (_, barcode, format, drawn) => {
    const html = body(await printed({}, { barcode }, format));
    expect(html.includes('<img src="data:image/png;base64,')).toBe(drawn);
    expect(html.includes('barcode unavailable')).toBe(!drawn);
  });

  it('writes the store name, the default one when the setting is empty, and the page rule', async () => {
    const html = await printed({ store_name: '' }, {});
    expect(html).toContain('@page { margin: 0;');
    expect(body(html)).toMatch(
      /^<body><div style="font-size:8px;font-weight:bold;">ZNT Storvane<\/div><div[^>]*>Tea 250g<\/div>/,
    );
    expect(body(html)).toContain(`letter-spacing:0.1em;">${EAN13}</div>`);
  });
});
