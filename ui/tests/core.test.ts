import { describe, expect, it } from 'vitest';
import type { CoreModule } from '../src/data/core';
import { API_VERSION } from '../src/data/coreClient.js';
import { loadApp, PINS } from './helpers';

describe('core client', () => {
  it.each([
    ['12a4', '2222', '3333', 'Each PIN must be exactly 4 digits'],
    ['123', '2222', '3333', 'Each PIN must be exactly 4 digits'],
    ['1111', '22222', '3333', 'Each PIN must be exactly 4 digits'],
    ['1111', '2222', '', 'Each PIN must be exactly 4 digits'],
    ['1111', '2222', '1111', 'The three PINs must be different'],
    ['4444', '4444', '5555', 'The three PINs must be different'],
  ])('refuses initial PINs %s, %s, %s with the core message', async (owner, admin, cashier, message) => {
    const { core } = await loadApp();
    await expect(core.callCore('makeInitialPins', owner, admin, cashier)).rejects.toThrow(message);
  });

  it('turns valid initial PINs into three distinct verifiers that do not contain the PINs', async () => {
    const { core } = await loadApp();
    const v = await core.callCore('makeInitialPins', '1357', '2468', '9070');
    const all = [v.owner, v.admin, v.cashier];
    expect(new Set(all).size).toBe(3);
    for (const [verifier, pin] of [
      [v.owner, '1357'],
      [v.admin, '2468'],
      [v.cashier, '9070'],
    ]) {
      expect(verifier.length).toBeGreaterThan(4);
      expect(verifier).not.toContain(pin);
    }
  });

  it('rejects an unknown operation with the core message and keeps working', async () => {
    const { core } = await loadApp();
    // @ts-expect-error: a name the table does not have does not compile; at run time the core refuses it.
    await expect(core.callCore('noSuchOperation')).rejects.toThrow(/noSuchOperation/);
    await expect(core.callCore('makeInitialPins', '1', '2', '3')).rejects.toThrow('Each PIN must be exactly 4 digits');
  });

  it('refuses a module of another boundary version', async () => {
    const { core, mod } = await loadApp();
    const other: CoreModule = { ...mod, _sv_api_version: () => API_VERSION + 1 };
    core.configureCoreLoader(async () => other);
    await expect(core.loadCore()).rejects.toThrow(`Database engine version ${API_VERSION + 1} is not supported`);
  });

  it('carries texts of one to four UTF-8 bytes a character both ways unchanged, short and long', async () => {
    const { core } = await loadApp();
    await core.openNew(false, PINS);
    const texts = ['Asha', 'Café ₹ 5', 'अनीता शर्मा', 'Ravi 🛒🧾', 'ಕನ್ನಡ '.repeat(40_000)];
    for (const [i, text] of texts.entries()) {
      await core.callCore('setSetting', `text_${i}`, text);
      const rows = await core.callCore('getSettings');
      expect(rows.find((row) => row.key === `text_${i}`)?.value).toBe(text);
    }
  });

  it('asks for a save exactly when the core says a write wants one', async () => {
    const { core } = await loadApp();
    await core.openNew(true, PINS);
    let requests = 0;
    core.onSaveRequested(() => requests++);
    await core.callCore('makeInitialPins', '1111', '2222', '3333');
    await core.callCore('getSettings');
    expect(requests).toBe(0);
    await core.callCore('setSetting', 'label_width', '60');
    expect(requests).toBe(1);
  });
});
