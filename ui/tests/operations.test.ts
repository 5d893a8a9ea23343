// The table of operations against the core it describes: the same names, both ways.
import { describe, expect, it } from 'vitest';
import { OPERATION_NAMES } from '../src/data/operations';
import { loadApp } from './helpers';

describe('table of operations', () => {
  it('names exactly the operations the core registers', async () => {
    const { core } = await loadApp();
    const registered = await core.callCore('listOperations');
    expect(registered.length).toBeGreaterThan(70);
    expect({
      registeredButNotInTable: registered.filter((name) => !(OPERATION_NAMES as string[]).includes(name)),
      inTableButNotRegistered: OPERATION_NAMES.filter((name) => !registered.includes(name)),
    }).toEqual({ registeredButNotInTable: [], inTableButNotRegistered: [] });
    expect(new Set(OPERATION_NAMES).size).toBe(OPERATION_NAMES.length);
  });
});
