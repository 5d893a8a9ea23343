// Generating the bill: checks, the sale itself, the durable save, then the receipt and the toast.
import type { SignedInUser } from '../../access/userService';
import { errorText, showToast } from '../../frame/toast';
import { createBill, saveBillDurably, type Bill, type PaymentMode } from '../billService';
import { cartStore } from '../cartStore';
import { printReceipt } from '../printReceipt';
import { cashShort, readNumber } from './billingRules';

/**
 * Makes the sale from the cart. Resolves with the bill, or null when nothing was saved (the cart
 * is then left as it was). The cashier hears of success, and the receipt prints, only once the
 * save holding the sale has reached the disk file or IndexedDB.
 */
export async function completeSale(paymentMode: PaymentMode, cashTendered: string, user: SignedInUser | null): Promise<Bill | null> {
  const cart = cartStore.getState();
  if (cart.items.length === 0) {
    showToast('Cart is empty', 'error');
    return null;
  }
  const tendered = readNumber(cashTendered);
  if (paymentMode === 'CASH' && cashShort(tendered, cart.getPayable())) {
    showToast('Insufficient cash received', 'error');
    return null;
  }

  const lines = cart.items;
  let bill: Bill;
  try {
    bill = await createBill(
      lines,
      cart.salesmanId,
      cart.salesmanName,
      cart.commissionPct,
      paymentMode,
      tendered,
      cart.customer?.id ?? null,
      cart.customer?.name ?? '',
      null,
      cart.couponCode,
      cart.couponDiscount,
      cart.pointsRedeemed,
      cart.getPointsDiscount(),
      cart.sendWhatsapp ? 1 : 0,
      user?.username ?? 'SYSTEM',
    );
  } catch (err) {
    showToast(`Failed to save bill: ${errorText(err)}`, 'error');
    return null;
  }

  // The sale is made; from here the cart is cleared whatever follows, or it would be billed twice.
  if (await saveBillDurably()) {
    try {
      printReceipt({ ...bill, items: lines });
    } catch (err) {
      console.error('Printer error:', err);
      showToast('Bill saved but printer failed', 'info');
    }
    showToast(bill.points_earned > 0 ? `You earned ${bill.points_earned} points` : `Bill ${bill.bill_number} saved successfully`, 'success');
  } else {
    // Kept in the open database; the next save (any change, or closing the window) writes it.
    showToast(`Bill ${bill.bill_number} is recorded but could not be written to storage yet`, 'error');
  }
  return bill;
}
