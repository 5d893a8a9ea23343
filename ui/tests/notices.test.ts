// @vitest-environment jsdom
// Notices about data lost, kept or not yet written: they stay until dismissed, over a reload too.
import { describe, expect, it, vi } from 'vitest';

describe('showNotice', () => {
  it('stays until dismissed, is heard by toast listeners, and is kept over a reload', async () => {
    vi.resetModules();
    sessionStorage.clear();
    const first = await import('../src/shared/toast');
    const heard: unknown[] = [];
    first.subscribeToToasts((t) => heard.push(t));
    const lists: string[][] = [];
    first.subscribeToNotices((list) => lists.push(list.map((n) => n.message)));
    first.showNotice('Bill BILL-00007 is recorded but could not be written to storage yet');
    first.showNotice('Bill BILL-00007 is recorded but could not be written to storage yet');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(heard).toEqual([
      {
        id: expect.any(Number) as number,
        type: 'error',
        sticky: true,
        message: 'Bill BILL-00007 is recorded but could not be written to storage yet',
      },
    ]);
    expect(lists.at(-1)).toEqual(['Bill BILL-00007 is recorded but could not be written to storage yet']);

    // A reload starts the module afresh: the notice is still there, with an id that is not reused.
    vi.resetModules();
    const again = await import('../src/shared/toast');
    const kept = again.currentNotices();
    expect(kept.map((n) => n.message)).toEqual(['Bill BILL-00007 is recorded but could not be written to storage yet']);
    again.showNotice('Backup kept as x.sqlite', 'success');
    expect(new Set(again.currentNotices().map((n) => n.id)).size).toBe(2);
    again.dismissNotice(kept[0].id);
    expect(again.currentNotices().map((n) => n.message)).toEqual(['Backup kept as x.sqlite']);
    again.dismissNotice(again.currentNotices()[0].id);
    expect(sessionStorage.getItem(again.NOTICES_KEY)).toBeNull();
  });
});
