// Label printer preferences and the bulk label queue, kept in key-value storage as
// {state, version: 0}; the stored state is laid over the defaults field by field.
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';

export const LABEL_SETTINGS_KEY = 'storvane-label-settings';

export const PRINTER_TARGETS = ['BROWSER', 'SYSTEM', 'NETWORK'] as const;
export const PAPER_SIZES = ['50x25', '38x25', 'A4'] as const;
export const TEMPLATE_TOGGLES = ['showLogo', 'showMRP', 'showQR', 'showShelfLocation'] as const;

export type PrinterTarget = (typeof PRINTER_TARGETS)[number];
export type PaperSize = (typeof PAPER_SIZES)[number];
export type TemplateToggle = (typeof TEMPLATE_TOGGLES)[number];

export interface QueueEntry {
  productId: number;
  name: string;
  barcode: string | null;
  sku: string | null;
  quantity: number;
  selling_price: number;
  mrp: number;
}

export interface LabelPreferences {
  printerTarget: PrinterTarget;
  paperSize: PaperSize;
  showLogo: boolean;
  showMRP: boolean;
  showQR: boolean;
  showShelfLocation: boolean;
  printQueue: QueueEntry[];
}

export interface LabelSettingsState extends LabelPreferences {
  addItemToQueue(entry: QueueEntry): void;
  removeItemFromQueue(productId: number): void;
  /** Takes printed labels off their entries; an entry with none left goes. */
  takePrintedFromQueue(printed: ReadonlyArray<Pick<QueueEntry, 'productId' | 'quantity'>>): void;
  updateItemQuantity(productId: number, quantity: number): void;
  clearQueue(): void;
  setPrinterTarget(target: PrinterTarget): void;
  setPaperSize(size: PaperSize): void;
  setToggle(field: TemplateToggle, value: boolean): void;
}

export const LABEL_DEFAULTS: Readonly<LabelPreferences> = Object.freeze({
  printerTarget: 'BROWSER',
  paperSize: '50x25',
  showLogo: true,
  showMRP: true,
  showQR: false,
  showShelfLocation: false,
  printQueue: [],
});

/** A label count: a whole number of at least 1; anything unreadable counts as 1. */
export function labelCount(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number.parseInt(value, 10) : NaN;
  return Number.isFinite(n) ? Math.max(1, Math.floor(n)) : 1;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const textOrNull = (v: unknown) => (typeof v === 'string' ? v : null);
const money = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

function entryOf(stored: unknown): QueueEntry | null {
  if (!isRecord(stored) || typeof stored.productId !== 'number') return null;
  return {
    productId: stored.productId,
    name: typeof stored.name === 'string' ? stored.name : '',
    barcode: textOrNull(stored.barcode),
    sku: textOrNull(stored.sku),
    quantity: labelCount(stored.quantity),
    selling_price: money(stored.selling_price),
    mrp: money(stored.mrp),
  };
}

/** The stored state over the defaults; a field that is not of its kind keeps its default. */
export function preferencesOf(stored: unknown): LabelPreferences {
  const prefs: LabelPreferences = { ...LABEL_DEFAULTS, printQueue: [] };
  if (!isRecord(stored)) return prefs;
  if ((PRINTER_TARGETS as readonly unknown[]).includes(stored.printerTarget))
    prefs.printerTarget = stored.printerTarget as PrinterTarget;
  if ((PAPER_SIZES as readonly unknown[]).includes(stored.paperSize)) prefs.paperSize = stored.paperSize as PaperSize;
  for (const key of TEMPLATE_TOGGLES) {
    const value = stored[key];
    if (typeof value === 'boolean') prefs[key] = value;
  }
  if (Array.isArray(stored.printQueue)) {
    for (const entry of stored.printQueue.map(entryOf)) {
      if (entry && !prefs.printQueue.some((e) => e.productId === entry.productId)) prefs.printQueue.push(entry);
    }
  }
  return prefs;
}

export const useLabelSettingsStore = create<LabelSettingsState>()(
  persist(
    (set) => ({
      ...LABEL_DEFAULTS,
      printQueue: [],

      addItemToQueue: (entry) =>
        set((s) => {
          const quantity = labelCount(entry.quantity);
          const queued = s.printQueue.some((e) => e.productId === entry.productId);
          return {
            printQueue: queued
              ? s.printQueue.map((e) =>
                  e.productId === entry.productId ? { ...e, quantity: e.quantity + quantity } : e,
                )
              : [...s.printQueue, { ...entry, quantity }],
          };
        }),
      removeItemFromQueue: (productId) =>
        set((s) => ({ printQueue: s.printQueue.filter((e) => e.productId !== productId) })),
      // Labels added or raised while a batch printed stay queued: only the printed count is taken.
      takePrintedFromQueue: (printed) =>
        set((s) => ({
          printQueue: s.printQueue.flatMap((e) => {
            const done = printed.reduce((n, p) => (p.productId === e.productId ? n + p.quantity : n), 0);
            if (done === 0) return [e];
            return e.quantity > done ? [{ ...e, quantity: e.quantity - done }] : [];
          }),
        })),
      updateItemQuantity: (productId, quantity) =>
        set((s) => ({
          printQueue: s.printQueue.map((e) =>
            e.productId === productId ? { ...e, quantity: labelCount(quantity) } : e,
          ),
        })),
      clearQueue: () => set({ printQueue: [] }),
      setPrinterTarget: (printerTarget) => set({ printerTarget }),
      setPaperSize: (paperSize) => set({ paperSize }),
      setToggle: (field, value) => set({ [field]: value }),
    }),
    {
      name: LABEL_SETTINGS_KEY,
      version: 0,
      storage: createJSONStorage(() => localStorage),
      partialize: (s): LabelPreferences => ({
        printerTarget: s.printerTarget,
        paperSize: s.paperSize,
        showLogo: s.showLogo,
        showMRP: s.showMRP,
        showQR: s.showQR,
        showShelfLocation: s.showShelfLocation,
        printQueue: s.printQueue,
      }),
      merge: (persisted, current) => ({ ...current, ...preferencesOf(persisted) }),
    },
  ),
);

export const labelSettingsStore = {
  get state(): LabelPreferences {
    return useLabelSettingsStore.getState();
  },
  addItemToQueue: (entry: QueueEntry) => useLabelSettingsStore.getState().addItemToQueue(entry),
  removeItemFromQueue: (productId: number) => useLabelSettingsStore.getState().removeItemFromQueue(productId),
  takePrintedFromQueue: (printed: ReadonlyArray<Pick<QueueEntry, 'productId' | 'quantity'>>) =>
    useLabelSettingsStore.getState().takePrintedFromQueue(printed),
  updateItemQuantity: (productId: number, quantity: number) =>
    useLabelSettingsStore.getState().updateItemQuantity(productId, quantity),
  clearQueue: () => useLabelSettingsStore.getState().clearQueue(),
  setPrinterTarget: (target: PrinterTarget) => useLabelSettingsStore.getState().setPrinterTarget(target),
  setPaperSize: (size: PaperSize) => useLabelSettingsStore.getState().setPaperSize(size),
  setToggle: (field: TemplateToggle, value: boolean) => useLabelSettingsStore.getState().setToggle(field, value),
};
