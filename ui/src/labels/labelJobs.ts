// Label print jobs waiting in memory, printed one label at a time with a pause between them so
// the print path is never handed two documents at once.
import { create } from 'zustand';
import { printLabel } from './labelDocument';

export const LABEL_GAP_MS = 300;

export interface LabelJob {
  productId: string;
  name: string;
  barcode: string;
  format: string;
  quantity: number;
  selling_price?: number;
  mrp?: number;
}

interface LabelJobState {
  queue: LabelJob[];
  isPrinting: boolean;
}

export const useLabelJobStore = create<LabelJobState>()(() => ({ queue: [], isPrinting: false }));

let currentRun: Promise<void> | null = null;

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function printJobs(jobs: readonly LabelJob[]): Promise<void> {
  for (const job of jobs) {
    for (let i = 0; i < job.quantity; i++) {
      printLabel(
        { name: job.name, barcode: job.barcode, selling_price: job.selling_price ?? job.mrp, mrp: job.mrp },
        job.format,
      );
      await pause(LABEL_GAP_MS);
    }
  }
}

// Each pass takes the jobs queued so far; jobs queued while it prints are left for the next
// pass, which starts as soon as this one ends, so nothing queued during a run is lost.
async function run(): Promise<void> {
  try {
    for (;;) {
      const jobs = useLabelJobStore.getState().queue;
      if (jobs.length === 0) return;
      try {
        await printJobs(jobs);
      } finally {
        useLabelJobStore.setState((s) => ({ queue: s.queue.slice(jobs.length) }));
      }
    }
  } finally {
    useLabelJobStore.setState({ isPrinting: false });
    currentRun = null;
  }
}

export const labelJobQueue = {
  get queue(): readonly LabelJob[] {
    return useLabelJobStore.getState().queue;
  },
  get isPrinting(): boolean {
    return useLabelJobStore.getState().isPrinting;
  },
  enqueue(job: LabelJob): void {
    useLabelJobStore.setState((s) => ({ queue: [...s.queue, job] }));
  },
  /** Finishes once every queued label, including any queued meanwhile, has been handed over. */
  printAll(): Promise<void> {
    if (currentRun) return currentRun;
    if (useLabelJobStore.getState().queue.length === 0) return Promise.resolve();
    useLabelJobStore.setState({ isPrinting: true });
    currentRun = run();
    return currentRun;
  },
};
