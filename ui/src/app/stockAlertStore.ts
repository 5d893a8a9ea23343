// Products at or below their reorder point, polled while the layout is shown.
import { create } from 'zustand';
import { getLowStockProducts, type Product } from '../inventory/productService';

export const STOCK_POLL_MS = 30_000;

export interface StockAlertState {
  lowStockCount: number;
  lowStockProducts: Product[];
  polling: boolean;
  startPolling(): void;
  stopPolling(): void;
}

let timer: ReturnType<typeof setInterval> | null = null;

export const useStockAlertStore = create<StockAlertState>()((set, get) => {
  // A failed poll keeps the list it had and tells no one.
  const poll = async () => {
    try {
      const products = await getLowStockProducts();
      if (get().polling) set({ lowStockProducts: products, lowStockCount: products.length });
    } catch (err) {
      console.warn('[stock] Low-stock poll failed:', err);
    }
  };
  return {
    lowStockCount: 0,
    lowStockProducts: [],
    polling: false,
    startPolling() {
      if (get().polling) return;
      set({ polling: true });
      void poll();
      timer = setInterval(() => void poll(), STOCK_POLL_MS);
    },
    stopPolling() {
      if (timer !== null) clearInterval(timer);
      timer = null;
      set({ polling: false });
    },
  };
});

export const stockAlertStore = {
  startPolling: () => useStockAlertStore.getState().startPolling(),
  stopPolling: () => useStockAlertStore.getState().stopPolling(),
};
