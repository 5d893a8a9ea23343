// Generating the bill: checks, the sale itself, the durable save, then the receipts and the toast.
import type { SignedInUser } from '../../access/userService';
import { getCustomerById } from '../../customers/loyaltyService';
import { errorText, showNotice, showToast } from '../../shared/toast';
import { createBill, saveBillDurably, type Bill, type PaymentMode } from '../billService';
import { cartStore, type CartLine } from '../cartStore';
import { printReceipt } from '../printReceipt';
import { shareReceiptOnWhatsapp } from '../whatsappReceipt';
import { cashShort, readNumber } from './billingRules';

// The customer's WhatsApp receipt; a failure is logged and never fails the sale.
async function sendWhatsappReceipt(bill: Bill, lines: CartLine[], customerId: number): Promise<void> {
  try {
    const customer = await getCustomerById(customerId);
    await shareReceiptOnWhatsapp('sale', bill, lines, customer?.phone ?? '', bill.points_earned);
  } catch (err) {
    console.warn('[bills] Non-critical side-effect failed:', err);
  }
}

/**
 * Makes the sale from the cart. Resolves with the bill, or null when nothing was saved (the cart
 * is then left as it was). The cashier hears of success, the receipt prints and the WhatsApp
 * receipt opens only once the save holding the sale has reached the disk file or IndexedDB: a
 * customer is never sent a receipt for a sale that storage did not take.
 */
export async function completeSale(
  paymentMode: PaymentMode,
  cashTendered: string,
  user: SignedInUser | null,
): Promise<Bill | null> {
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
    bill = await createBill({
      lines,
      salesmanId: cart.salesmanId,
      salesmanName: cart.salesmanName,
      commissionPct: cart.commissionPct,
      paymentMode,
      cashReceived: tendered,
      customerId: cart.customer?.id ?? null,
      customerName: cart.customer?.name ?? '',
      couponId: null,
      couponCode: cart.couponCode,
      couponDiscount: cart.couponDiscount,
      pointsRedeemed: cart.pointsRedeemed,
      pointsDiscount: cart.getPointsDiscount(),
      sendWhatsapp: cart.sendWhatsapp,
      actingUser: user?.username ?? 'SYSTEM',
    });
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
    showToast(
      bill.points_earned > 0
        ? `You earned ${bill.points_earned} points`
        : `Bill ${bill.bill_number} saved successfully`,
      'success',
    );
    if (cart.sendWhatsapp && cart.customer?.name) await sendWhatsappReceipt(bill, lines, cart.customer.id);
  } else {
    // Kept in the open database; the next save (any change, or closing the window) writes it.
    showNotice(`Bill ${bill.bill_number} is recorded but could not be written to storage yet`, 'error');
  }
  return bill;
}
