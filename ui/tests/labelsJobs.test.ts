// The label job queue: one document per label, 300 ms apart, and jobs queued during a run kept.
import { describe, expect, it, vi } from 'vitest';
import type { LabelJob } from '../src/labels/labelJobs';

/** The job queue with the print path replaced by a recorder of label names and hand-over times. */
async function jobQueue() {
  vi.useFakeTimers({ now: 0 });
  const handed: Array<{ at: number; html: string }> = [];
  const printHtml = vi.fn((html: string) => void handed.push({ at: Date.now(), html }));
  vi.doMock('../src/platform/print', async (original) => ({
    ...(await original<typeof import('../src/platform/print')>()),
    printHtml,
  }));
  const { labelJobQueue } = await import('../src/labels/labelJobs');
  const names = () => handed.map((h) => /line-height:1.2;">([^<]*)</.exec(h.html)?.[1]);
  return { labelJobQueue, handed, names };
}

const job = (name: string, quantity: number, extra: Partial<LabelJob> = {}): LabelJob => ({
  productId: name,
  name,
  barcode: '8901234567890',
  format: 'CODE128',
  quantity,
  ...extra,
});

describe('printAll', () => {
  it('hands over one document per label, 300 ms apart, then empties the queue', async () => {
    const { labelJobQueue, handed, names } = await jobQueue();
    labelJobQueue.enqueue(job('Tea', 2));
    labelJobQueue.enqueue(job('Rice', 3));
    let done = false;
    const run = labelJobQueue.printAll().then(() => (done = true));
    expect(labelJobQueue.isPrinting).toBe(true);

    await vi.advanceTimersByTimeAsync(1200);
    expect(handed.map((h) => h.at)).toEqual([0, 300, 600, 900, 1200]);
    expect(names()).toEqual(['Tea', 'Tea', 'Rice', 'Rice', 'Rice']);
    expect(done).toBe(false);

    await vi.advanceTimersByTimeAsync(300);
    await run;
    expect(done).toBe(true);
    expect(labelJobQueue.queue).toEqual([]);
    expect(labelJobQueue.isPrinting).toBe(false);
  });

  it('prints a job queued during a run in the next run, which starts when the first ends', async () => {
    const { labelJobQueue, handed, names } = await jobQueue();
    labelJobQueue.enqueue(job('Tea', 2));
    const first = labelJobQueue.printAll();
    await vi.advanceTimersByTimeAsync(100);

    labelJobQueue.enqueue(job('Soap', 1));
    const second = labelJobQueue.printAll(); // a run is in progress: it waits for the labels to go
    expect(labelJobQueue.queue.map((j) => j.name)).toEqual(['Tea', 'Soap']);

    await vi.advanceTimersByTimeAsync(1000);
    await Promise.all([first, second]);
    expect(names()).toEqual(['Tea', 'Tea', 'Soap']);
    expect(handed.map((h) => h.at)).toEqual([0, 300, 600]);
    expect(labelJobQueue.queue).toEqual([]);
    expect(labelJobQueue.isPrinting).toBe(false);
  });

  it('does nothing with an empty queue', async () => {
    const { labelJobQueue, handed } = await jobQueue();
    await labelJobQueue.printAll();
    expect(handed).toEqual([]);
    expect(labelJobQueue.isPrinting).toBe(false);
  });

  it.each([
    ['its selling price', { selling_price: 80, mrp: 100 }, ['₹80', '₹100']],
    ['its MRP when it has no selling price', { mrp: 100 }, ['₹100']],
    ['0 with neither', {}, ['₹0']],
  ])('prices the label at %s', async (_, prices, amounts) => {
    const { labelJobQueue, handed } = await jobQueue();
    labelJobQueue.enqueue(job('Tea', 1, prices));
    const run = labelJobQueue.printAll();
    await vi.advanceTimersByTimeAsync(300);
    await run;
    expect(handed[0].html.match(/₹[\d,]+/g)).toEqual(amounts);
  });

  it('uses the job format: an invalid EAN-13 prints without bars, the same code as Code 128 with them', async () => {
    const { labelJobQueue, handed } = await jobQueue();
    labelJobQueue.enqueue(job('Tea', 1, { barcode: '5901234123458', format: 'EAN-13' }));
    labelJobQueue.enqueue(job('Tea', 1, { barcode: '5901234123458', format: 'CODE128' }));
    const run = labelJobQueue.printAll();
    await vi.advanceTimersByTimeAsync(600);
    await run;
    expect(handed.map((h) => h.html.includes('barcode unavailable'))).toEqual([true, false]);
  });

  it('after a failure clears the failed run and its mark, keeps later jobs, and reports the failure', async () => {
    const { labelJobQueue } = await jobQueue();
    const { printHtml } = await import('../src/platform/print');
    vi.mocked(printHtml).mockImplementationOnce(() => {
      throw new Error('no printer');
    });
    labelJobQueue.enqueue(job('Tea', 2));
    const run = labelJobQueue.printAll();
    labelJobQueue.enqueue(job('Soap', 1));
    const outcome = run.then(
      () => 'finished',
      (e: Error) => e.message,
    );
    await vi.advanceTimersByTimeAsync(0);
    expect(await outcome).toBe('no printer');
    expect(labelJobQueue.isPrinting).toBe(false);
    expect(labelJobQueue.queue.map((j) => j.name)).toEqual(['Soap']);
  });
});
