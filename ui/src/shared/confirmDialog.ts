// A yes/no question: the host's own dialog on the desktop, the browser's confirm box elsewhere.
import { invokeHost, isHostPresent } from '../platform/host';

export async function confirmDialog(message: string, title = 'Confirm'): Promise<boolean> {
  if (!isHostPresent()) return window.confirm(message);
  try {
    const pressed = await invokeHost('dialog_message', { message, title, kind: 'warning', buttons: ['Yes', 'No'] });
    return pressed === 'Yes';
  } catch (err) {
    console.error('[dialog] The confirmation could not be shown:', err);
    return false;
  }
}
