// @vitest-environment jsdom
// The loyalty screen over the real core: the settings dialogs refuse what the engine cannot use
// and store nothing then, and the screen shows the core's own figures and leads where it says.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createElement } from 'react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CartLine } from '../src/sales/cartStore';
import { loadApp, PINS } from './helpers';

vi.hoisted(() => {
  process.env.STORVANE_CORE_DIR ??=
    decodeURI(import.meta.url.replace(/^file:\/\//, '').replace(/tests\/[^/]*$/, '')) + '../build/wasm/core/';
});

afterEach(cleanup);

async function emptyShop() {
  const { core } = await loadApp();
  await core.openNew(false, PINS);
  const config = () => core.callCore('getLoyaltyConfig');
  return { core, config };
}

async function openDialog(kind: 'thresholds' | 'pointValue') {
  const { core, config } = await emptyShop();
  const { LoyaltyConfigDialog } = await import('../src/loyalty/LoyaltyConfigDialog');
  const saved = vi.fn();
  render(
    createElement(LoyaltyConfigDialog, { dialog: kind, config: await config(), onSaved: saved, onClose: vi.fn() }),
  );
  const title = kind === 'thresholds' ? 'Configure Tier Thresholds' : 'Configure Point Value';
  const dialog = screen.getByRole('dialog', { name: title });
  const field = (label: string) => within(dialog).getByLabelText<HTMLInputElement>(label);
  const apply = () => fireEvent.click(within(dialog).getByRole('button', { name: 'Apply Changes' }));
  return { core, config, dialog, field, apply, saved };
}

describe('tier thresholds dialog', () => {
  it('starts from the stored thresholds and refuses each broken entry without storing anything', async () => {
    const { config, dialog, field, apply, saved } = await openDialog('thresholds');
    const before = await config();
    expect(field('Silver Threshold (₹)').value).toBe(String(before.silver_threshold));
    expect(field('Gold Threshold (₹)').value).toBe(String(before.gold_threshold));
    expect(field('Platinum Threshold (₹)').value).toBe(String(before.platinum_threshold));

    const cases: Array<[silver: string, gold: string, platinum: string, refusal: string]> = [
      ['5000', '', '50000', 'Gold threshold is required'],
      ['5000', '   ', '50000', 'Gold threshold is required'],
      ['abc', '15000', '50000', 'Silver threshold must be a number'],
      ['5000', '15,000', '50000', 'Gold threshold must be a number'],
      ['5000', '1e4', '50000', 'Gold threshold must be a number'],
      ['5000', '15000', '-50000', 'Platinum threshold cannot be negative'],
      ['20000', '15000', '50000', 'Thresholds must increase: Silver < Gold < Platinum'],
      ['5000', '50000', '50000', 'Thresholds must increase: Silver < Gold < Platinum'],
      ['5000', '60000', '50000', 'Thresholds must increase: Silver < Gold < Platinum'],
    ];
    for (const [silver, gold, platinum, refusal] of cases) {
      fireEvent.change(field('Silver Threshold (₹)'), { target: { value: silver } });
      fireEvent.change(field('Gold Threshold (₹)'), { target: { value: gold } });
      fireEvent.change(field('Platinum Threshold (₹)'), { target: { value: platinum } });
      apply();
      expect(within(dialog).getByRole('alert').textContent, `${silver}/${gold}/${platinum}`).toBe(refusal);
    }
    expect(saved).not.toHaveBeenCalled();
    expect(await config()).toEqual(before);
  });

  it('stores rising thresholds as numbers, and the tier rule then uses them', async () => {
    const { core, config, field, apply, saved } = await openDialog('thresholds');
    fireEvent.change(field('Silver Threshold (₹)'), { target: { value: ' 30000 ' } });
    fireEvent.change(field('Gold Threshold (₹)'), { target: { value: '60000.5' } });
    fireEvent.change(field('Platinum Threshold (₹)'), { target: { value: '120000' } });
    apply();
    await waitFor(() => expect(saved).toHaveBeenCalled());
    expect(await config()).toMatchObject({
      silver_threshold: 30000,
      gold_threshold: 60000.5,
      platinum_threshold: 120000,
    });

    const buyer = await core.callCore('createCustomer', { name: 'Asha Rao', phone: '9876543210' });
    await core.callCore('upgradeTierIfNeeded', buyer.id, 60000);
    expect((await core.callCore('getCustomerById', buyer.id))?.loyalty_tier).toBe('Silver');
    await core.callCore('upgradeTierIfNeeded', buyer.id, 60000.5);
    expect((await core.callCore('getCustomerById', buyer.id))?.loyalty_tier).toBe('Gold');
  });
});

describe('point value dialog', () => {
  it('refuses empty, unreadable, negative and zero values, then stores a good one', async () => {
    const { config, dialog, field, apply, saved } = await openDialog('pointValue');
    const before = await config();
    expect(field('Rupees per Point').value).toBe('0.25');
    const cases: Array<[string, string]> = [
      ['', 'Point value is required'],
      ['half', 'Point value must be a number'],
      ['0,5', 'Point value must be a number'],
      ['-0.5', 'Point value cannot be negative'],
      ['0', 'Point value must be more than 0'],
    ];
    for (const [value, refusal] of cases) {
      fireEvent.change(field('Rupees per Point'), { target: { value } });
      apply();
      expect(within(dialog).getByRole('alert').textContent, value).toBe(refusal);
    }
    expect(saved).not.toHaveBeenCalled();
    expect(await config()).toEqual(before);

    // Typing again clears the refusal.
    fireEvent.change(field('Rupees per Point'), { target: { value: '.5' } });
    expect(within(dialog).queryByRole('alert')).toBeNull();
    apply();
    await waitFor(() => expect(saved).toHaveBeenCalled());
    expect((await config()).rupees_per_point).toBe(0.5);
  });
});

const line = (product: { id: number; name: string }, quantity: number): CartLine => ({
  product_id: product.id,
  product_name: product.name,
  barcode: '',
  barcode_format: 'CODE128',
  image_key: null,
  quantity,
  mrp: 500,
  selling_price: 400,
  purchase_price: 300,
  discount: 0,
  gst_rate: 0,
  stock_quantity: 100,
});

describe('loyalty screen', () => {
  it('shows the core figures, no made-up texts or settings, and leads to the customers and the ledger', async () => {
    vi.spyOn(Element.prototype, 'clientHeight', 'get').mockReturnValue(800);
    vi.spyOn(Element.prototype, 'clientWidth', 'get').mockReturnValue(1000);
    const { core } = await emptyShop();
    const call = core.callCore;
    const productId = await call('addProduct', {
      name: 'Cotton Kurta',
      short_name: 'Kurta',
      category: 'Apparel',
      sub_category: '',
      purchase_price: 300,
      mrp: 500,
      selling_price: 400,
      stock_quantity: 100,
      reorder_point: 5,
      uom: 'PC',
      hsn_code: '',
      gst_rate: 0,
      company: '',
      brand: '',
      is_quick_add: 0,
    });
    const product = { id: productId, name: 'Cotton Kurta' };
    await call('updateLoyaltyConfig', { rupees_per_point: 0.5, silver_threshold: 7000 });
    const asha = await call('createCustomer', { name: 'Asha Rao', phone: '9876543210' });
    const sale = {
      salesmanId: null,
      salesmanName: '',
      commissionPct: 0,
      paymentMode: 'CASH' as const,
      cashReceived: 0,
    };
    // Three bills of 400 earn 400 points each; the fourth redeems 200 of them.
    for (let i = 0; i < 3; i++)
      await call('createBill', { ...sale, lines: [line(product, 1)], customerId: asha.id, customerName: 'Asha Rao' });
    await call('createBill', {
      ...sale,
      lines: [line(product, 1)],
      customerId: asha.id,
      customerName: 'Asha Rao',
      pointsRedeemed: 200,
    });

    const { LoyaltyScreen } = await import('../src/loyalty/LoyaltyScreen');
    render(
      createElement(
        MemoryRouter,
        { initialEntries: ['/loyalty'] },
        createElement(
          Routes,
          null,
          createElement(Route, { path: '/loyalty', element: createElement(LoyaltyScreen) }),
          createElement(Route, { path: '/customers', element: 'The customer list' }),
        ),
      ),
    );
    await screen.findByRole('heading', { name: 'Loyalty Intelligence' });

    const summary = await call('getLoyaltySummary', '1970-01-01', '2999-12-31');
    const figure = (title: string) => document.querySelector(`[data-figure="${title}"]`)!;
    expect(figure('Daily Accrual').textContent).toContain(summary.totalPointsIssued.toLocaleString('en-IN'));
    expect(summary.totalPointsRedeemed).toBe(200);
    // 200 points at ₹0.5.
    expect(figure('Customer Savings').textContent).toContain('100');
    expect(figure('Customer Savings').textContent).toContain('200 pts');
    // One buyer today, who had not bought before today.
    expect(figure('Retention Index').textContent).toContain('0%');
    expect(figure('Retention Index').getAttribute('title')).toMatch(/share who had also bought before it/);
    expect(figure('Retention Index').getAttribute('title')).toMatch(/0 of 1 customers came back/);
    expect(document.body.textContent).not.toMatch(/78%|extra points/);

    // Every tier earns at the engine's one rate, and shows its configured threshold.
    const tiers = [...document.querySelectorAll('[data-tier]')];
    expect(tiers.map((t) => t.getAttribute('data-tier'))).toEqual(['Bronze', 'Silver', 'Gold', 'Platinum']);
    for (const t of tiers) expect(t.textContent).toContain('Rs.100 = 100 pts');
    expect(tiers[1].textContent).toMatch(/7,000 lifetime spend/);

    // The chart has one bucket per hour of today.
    expect(document.querySelector('.loyalty-chart')?.getAttribute('data-buckets')).toBe('24');

    fireEvent.click(screen.getByRole('button', { name: /Global Rules/ }));
    const rules = screen.getByRole('dialog', { name: 'Dynamic Configurations' });
    expect(
      within(rules)
        .getAllByRole('menuitem')
        .map((b) => b.textContent),
    ).toEqual(['Point Value (₹)', 'Tier Thresholds']);
    fireEvent.click(within(rules).getByRole('menuitem', { name: 'Point Value (₹)' }));
    expect(screen.getByRole<HTMLInputElement>('textbox', { name: /Rupees per Point/ }).value).toBe('0.5');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel Action' }));

    // Three earnings, a redemption and its earning: five rows, four in the feed.
    expect(document.querySelectorAll('.loyalty-feed [data-ledger-row]')).toHaveLength(4);
    fireEvent.click(screen.getByRole('button', { name: 'View Historical Ledger' }));
    const ledger = screen.getByRole('dialog', { name: 'Historical Ledger' });
    await waitFor(() => expect(ledger.querySelectorAll('[data-ledger-row]')).toHaveLength(5));
    expect(within(ledger).getByText('-200')).toBeTruthy();
    fireEvent.click(within(ledger).getByRole('button', { name: 'Close' }));

    fireEvent.click(screen.getByRole('button', { name: /Filter: Today/ }));
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Monthly Audit' }));
    await screen.findByText('LAST 30 DAYS');
    await waitFor(() => expect(document.querySelector('.loyalty-chart')?.getAttribute('data-buckets')).toBe('30'));
  });

  it('sends the owner to the customer list when there is nothing to show', async () => {
    await emptyShop();
    const { LoyaltyScreen } = await import('../src/loyalty/LoyaltyScreen');
    render(
      createElement(
        MemoryRouter,
        { initialEntries: ['/loyalty'] },
        createElement(
          Routes,
          null,
          createElement(Route, { path: '/loyalty', element: createElement(LoyaltyScreen) }),
          createElement(Route, { path: '/customers', element: 'The customer list' }),
        ),
      ),
    );
    await screen.findByText('No activity recorded yet today');
    expect(document.querySelector('[data-figure="Retention Index"]')?.textContent).toContain('—');
    expect(document.querySelector('.loyalty-chart')).toBeNull();
    fireEvent.click(screen.getAllByRole('button', { name: 'View all customers' })[0]);
    await screen.findByText('The customer list');
  });
});
