import { describe, expect, it } from 'vitest';
import { FakeHost, recordLog, texts } from './helpers';

const PINS = { owner: 'v1$owner', admin: 'v1$admin', cashier: 'v1$cashier' };

async function load(host?: FakeHost) {
  if (host) (globalThis as { __STORVANE_HOST__?: unknown }).__STORVANE_HOST__ = host;
  return import('../src/data/installConfig');
}

describe('installation configuration', () => {
  it('in the host lives in install.json of the configuration directory', async () => {
    const host = new FakeHost();
    const config = await load(host);
    expect(await config.readInstallConfig()).toBeNull();

    await config.writeInstallConfig(PINS);

    const text = new TextDecoder().decode(host.files.get('install.json'));
    expect(JSON.parse(text)).toEqual({ initialPins: PINS });
    expect(await config.readInstallConfig()).toEqual(PINS);
    expect(localStorage.getItem('storvane_install')).toBeNull();
  });

  it('in a browser lives under its own key-value entry, apart from the database copy', async () => {
    const config = await load();
    expect(await config.readInstallConfig()).toBeNull();

    await config.writeInstallConfig(PINS);

    expect(JSON.parse(localStorage.getItem('storvane_install') as string)).toEqual({ initialPins: PINS });
    localStorage.removeItem('storvane_db');
    expect(await config.readInstallConfig()).toEqual(PINS);
  });

  it('reads one the host wrote itself', async () => {
    const host = new FakeHost();
    host.files.set('install.json', new TextEncoder().encode(JSON.stringify({ initialPins: PINS })));
    const config = await load(host);
    expect(await config.readInstallConfig()).toEqual(PINS);
  });

  it.each([
    ['not JSON', '{initialPins'],
    ['no initialPins', '{}'],
    ['a missing role', JSON.stringify({ initialPins: { owner: 'a', admin: 'b' } })],
    ['an empty verifier', JSON.stringify({ initialPins: { owner: 'a', admin: '', cashier: 'c' } })],
    ['a number', JSON.stringify({ initialPins: { owner: 'a', admin: 'b', cashier: 3 } })],
    ['null', 'null'],
  ])('with %s counts as none and says so in the log', async (_, text) => {
    localStorage.setItem('storvane_install', text);
    const config = await load();
    const log = recordLog();
    expect(await config.readInstallConfig()).toBeNull();
    expect(texts(log, 'error')).toHaveLength(1);
  });

  it('a failed write in the host is passed on', async () => {
    const host = new FakeHost();
    host.failWrites.add('install.json');
    const config = await load(host);
    await expect(config.writeInstallConfig(PINS)).rejects.toThrow('Read-only file system: install.json');
  });
});
