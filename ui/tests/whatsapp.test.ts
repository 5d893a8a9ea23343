import { describe, expect, it, vi } from 'vitest';
import type { Bill } from '../src/sales/billService';
import { historyReceiptText, saleReceiptText, whatsappLink } from '../src/sales/whatsappReceipt';
import { loadApp, PINS } from './helpers';

const RULE = '--------------------------';

const bill = (over: Partial<Bill> = {}): Bill => ({
  id: 7,
  bill_number: 'BILL-00007',
  salesman_id: null,
  salesman_name: '',
  commission_pct: 0,
  gross_amount: 1300,
  total_discount: 100,
  gst_amount: 150,
  net_amount: 1350,
  payment_mode: 'UPI',
  cash_received: 0,
  change_amount: 0,
  customer_id: 3,
  customer_name: 'Asha Rao',
  customer_state: 'Karnataka',
  points_earned: 0,
  points_redeemed: 0,
  points_discount: 0,
  coupon_id: null,
  coupon_code: '',
  coupon_discount: 0,
  send_whatsapp: 1,
  status: 'COMPLETED',
  voided_at: null,
  // 20:15 UTC on 4 March is 5 March in India: the date shown is the local one.
  created_at: '2024-03-04 20:15:00',
  ...over,
});

describe('receipt texts', () => {
  it('sale form: every cart line at its net, and a points line even with 0', () => {
    const text = saleReceiptText(
      'Corner Mart',
      bill(),
      [
        { product_name: 'Basmati 5kg', quantity: 2, selling_price: 550, discount: 50 },
        { product_name: 'Ghee', quantity: 1, selling_price: 1250.6, discount: 0 },
      ],
      0,
      new Date(2024, 2, 5, 10, 0, 0),
    );
    expect(text.split('\n')).toEqual([
      '*Receipt from Corner Mart*',
      'Bill No: BILL-00007',
      'Customer: Asha Rao',
      'Date: 5/3/2024',
      RULE,
      'Basmati 5kg x 2 = ₹1,000',
      'Ghee x 1 = ₹1,251',
      RULE,
      '*Total: ₹1,350*',
      'Mode: UPI',
      'Points Earned: 0',
      '',
      'Thank you!',
    ]);
  });

  it.each([
    [
      'with coupon, points earned and redeemed',
      bill({ coupon_code: 'SAVE50', coupon_discount: 50, points_earned: 13, points_redeemed: 40 }),
      ['Customer: Asha Rao'],
      ['Coupon: SAVE50 (-₹50)', 'Points Earned: 13', 'Points Redeemed: 40'],
    ],
    ['walk-in, no coupon, no points', bill({ customer_name: '', customer_id: null }), [], []],
  ])('history form %s', (_, b, customerLines, extraLines) => {
    const text = historyReceiptText('Corner Mart', b, [
      { product_name: 'Basmati 5kg', quantity: 2, total: 1000 },
      { product_name: 'Ghee', quantity: 1, total: 200 },
    ]);
    expect(text.split('\n')).toEqual([
      '*Receipt from Corner Mart*',
      'Bill No: BILL-00007',
      'Date: 5/3/2024',
      ...customerLines,
      RULE,
      'Basmati 5kg x 2 = ₹1,000',
      'Ghee x 1 = ₹200',
      RULE,
      '*Total: ₹1,350*',
      'Mode: UPI',
      ...extraLines,
      '',
      'Thank you!',
    ]);
  });

  it.each([
    ['a ten-digit phone gets 91', '9876543210', 'https://wa.me/919876543210?text='],
    ['separators are dropped', '98765 43210', 'https://wa.me/919876543210?text='],
    ['no phone opens the chat chooser', '', 'https://wa.me/?text='],
  ])('link: %s', (_, phone, start) => {
    const text = '*Total: ₹1,350*\nA & B = 5?#';
    const link = whatsappLink(phone, text);
    expect(link.startsWith(start)).toBe(true);
    const encoded = link.slice(start.length);
    expect(encoded).not.toMatch(/[\n &?#]/);
    expect(decodeURIComponent(encoded)).toBe(text);
  });
});

describe('sending', () => {
  it('sale form reads the store name from the settings table and opens a new window', async () => {
    const { core } = await loadApp();
    await core.openNew(false, PINS);
    await core.callCore('setSetting', 'store_name', 'Hill & Co');
    const open = vi.fn();
    vi.stubGlobal('window', { open });
    const { shareReceiptOnWhatsapp } = await import('../src/sales/whatsappReceipt');

    await shareReceiptOnWhatsapp(
      'sale',
      bill(),
      [{ product_name: 'Pen', quantity: 1, selling_price: 10, discount: 0 }],
      '9876543210',
      5,
    );

    expect(open).toHaveBeenCalledTimes(1);
    const [url, target] = open.mock.calls[0] as [string, string];
    expect(target).toBe('_blank');
    const u = new URL(url);
    expect(u.origin + u.pathname).toBe('https://wa.me/919876543210');
    const text = u.searchParams.get('text') ?? '';
    expect(text.split('\n')[0]).toBe('*Receipt from ZNT Hill & Co*');
    expect(text).toContain('Points Earned: 5');
  });

  it('history form: the phone is that of the customer the bill was made for, never a namesake', async () => {
    const { core } = await loadApp();
    await core.openNew(false, PINS);
    const older = await core.callCore('createCustomer', { name: 'Asha Rao', phone: '9000000001' });
    const newer = await core.callCore('createCustomer', { name: 'Asha Rao', phone: '9000000002' });
    const gone = await core.callCore('createCustomer', { name: 'Gone Away', phone: '9000000003' });
    await core.callCore('deleteCustomer', gone.id);
    const { historyReceiptPhone } = await import('../src/sales/whatsappReceipt');
    const cases: Array<[string, number | null, string]> = [
      ['the older namesake', older.id, '9000000001'],
      ['the newer namesake', newer.id, '9000000002'],
      ['a walk-in bill that only carries the name', null, ''],
      ['a customer since deleted', gone.id, ''],
    ];
    for (const [who, id, phone] of cases) {
      expect(await historyReceiptPhone({ customer_id: id }), who).toBe(phone);
    }
  });
});
