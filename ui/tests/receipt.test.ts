import { describe, expect, it, vi } from 'vitest';
import { receiptHtml, type ReceiptBill } from '../src/sales/printReceipt';

const store = { name: 'Corner Mart', address: '12 MG Road', phone: '080-1234' };
const NOW = new Date(2024, 2, 5, 18, 45, 0);

/** The document's visible text, one line per block, for reading it as a person would. */
const visible = (html: string) =>
  html
    .replace(/<head>[\s\S]*?<\/head>/, '')
    .replace(/<\/(div|tr|th|td)>/g, '$&\n')
    .replace(/<[^>]+>/g, '')
    .split('\n')
    .map((l) => l.trim())
    .filter(Boolean);

describe('thermal receipt', () => {
  it('escapes every value: a script in a product name is text, not an element', () => {
    const bill: ReceiptBill = {
      bill_number: 'BILL-<b>1</b>',
      customer_name: 'Ann & "Co"',
      net_amount: 118,
      items: [{ product_name: '<script>alert(1)</script>', quantity: 1, selling_price: 100, discount: 0 }],
    };
    const html = receiptHtml(bill, { name: '<img src=x onerror=alert(2)>', address: "O'Hare", phone: '' }, NOW);
    expect(html).not.toMatch(/<script|<img|<b>1/i);
    expect(html).toContain('&lt;script&gt;alert(1)&lt;/script&gt;');
    expect(html).toContain('&lt;IMG SRC=X ONERROR=ALERT(2)&gt;');
    expect(html).toContain('Customer: Ann &amp; &quot;Co&quot;');
    expect(html).toContain('O&#39;Hare');
  });

  it('lays out the store, bill, lines and total', () => {
    const bill: ReceiptBill = {
      bill_number: 'BILL-00042',
      customer_name: 'Asha',
      net_amount: 123456.5,
      items: [
        { product_name: 'Rice 5kg', quantity: 1, selling_price: 400, discount: 50 },
        { product_name: 'Soap', quantity: 2, selling_price: 30, discount: 5 },
        { product_name: 'Stored item', quantity: 3, selling_price: 10, discount: 0, total: 27 },
      ],
    };
    expect(visible(receiptHtml(bill, store, NOW))).toEqual([
      'CORNER MART',
      '12 MG Road',
      'Phone: 080-1234',
      'Bill No: BILL-00042',
      `Date: ${NOW.toLocaleString('en-IN')}`,
      'Customer: Asha',
      'Item',
      'Qty',
      'Price',
      'Rice 5kg',
      '1 unit',
      '₹350',
      'Soap',
      '2 units',
      '₹50',
      'Stored item',
      '3 units',
      '₹27',
      'Net Total:',
      // What the bill charged, to the paisa.
      '₹1,23,456.50',
      'Thank You for Shopping!',
      'Visit Again',
    ]);
  });

  it.each([
    ['no number, no customer, no total', { items: [] }, ['Bill No: INV-0001', '₹0.00'], 'Customer:'],
    ['an empty store name', { items: [], bill_number: 'B1', net_amount: 5 }, ['ZNT STORVANE'], 'Customer:'],
  ])('%s', (_, bill, present, absent) => {
    const lines = visible(receiptHtml(bill, { ...store, name: '' }, NOW));
    for (const p of present) expect(lines).toContain(p);
    expect(lines.join('\n')).not.toContain(absent);
  });

  it('sets the 80 mm page without margin and the monospace body', () => {
    const html = receiptHtml({ items: [] }, store, NOW);
    expect(html).toMatch(/@page\s*{\s*size:\s*80mm auto;\s*margin:\s*0;/);
    expect(html).toMatch(/body\s*{[^}]*width:\s*80mm;[^}]*padding:\s*4mm;[^}]*'Courier New'[^}]*12px/);
    expect(html).toContain('</body>');
  });

  it('goes to the host print command on the desktop, with the store from the settings', async () => {
    const calls: Array<{ command: string; args: Record<string, unknown> }> = [];
    vi.stubGlobal('__STORVANE_HOST__', {
      invoke: async (command: string, args: Record<string, unknown>) => (calls.push({ command, args }), null),
    });
    vi.stubGlobal('navigator', { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' });
    const { useSettingsStore } = await import('../src/data/settingsStore');
    useSettingsStore.setState((s) => ({ settings: { ...s.settings, store_name: 'Hill Stores', store_phone: '99' } }));
    const { printReceipt } = await import('../src/sales/printReceipt');

    printReceipt({
      bill_number: 'BILL-00001',
      net_amount: 10,
      items: [{ product_name: 'Pen', quantity: 1, total: 10 }],
    });

    expect(calls.map((c) => c.command)).toEqual(['open_print_html']);
    const html = String(calls[0].args.html);
    expect(visible(html).slice(0, 3)).toEqual(['HILL STORES', 'Phone: 99', 'Bill No: BILL-00001']);
  });
});
