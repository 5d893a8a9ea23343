// Printing a finished HTML document (receipts, labels): through the host's print command on the
// desktop, else from a hidden frame of this page.
import { invokeHost, isHostPresent } from './host';

export const PRINT_SCRIPT =
  '<script>window.onload = function() { setTimeout(function() { window.print(); }, 300); };</script>';

const FRAME_LIFETIME_MS = 120_000;

/** Hands the document to the host; never fails, a failure is one line in the log. */
export async function openPrintHtml(html: string): Promise<void> {
  try {
    await invokeHost('open_print_html', { html });
  } catch (err) {
    console.error('[print] Printing through the host failed:', err);
  }
}

/** Phones and tablets print from the page even inside the host. */
export function printsThroughHost(hostPresent: boolean, userAgent: string): boolean {
  return hostPresent && !/android|iphone|ipad/i.test(userAgent);
}

/** The document with the print script before its first "</body>"; unchanged without one. */
export function withPrintScript(html: string): string {
  const at = html.indexOf('</body>');
  return at < 0 ? html : html.slice(0, at) + PRINT_SCRIPT + html.slice(at);
}

export function printInHiddenFrame(html: string, doc: Document = document): HTMLIFrameElement {
  const frame = doc.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  Object.assign(frame.style, {
    position: 'fixed',
    left: '-10000px',
    top: '-10000px',
    width: '1px',
    height: '1px',
    border: '0',
  });
  doc.body.appendChild(frame);
  const frameDoc = frame.contentDocument ?? frame.contentWindow?.document;
  if (frameDoc) {
    frameDoc.open();
    frameDoc.write(withPrintScript(html));
    frameDoc.close();
  }
  setTimeout(() => frame.parentNode?.removeChild(frame), FRAME_LIFETIME_MS);
  return frame;
}

/** The print path shared by receipts and labels. */
export function printHtml(html: string): void {
  if (printsThroughHost(isHostPresent(), navigator.userAgent)) {
    void openPrintHtml(html);
  } else {
    printInHiddenFrame(html);
  }
}

const HTML_ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** Any value as HTML text, safe in element content and in quoted attributes. */
export function escapeHtml(value: string | number | null | undefined): string {
  return String(value ?? '').replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
}
