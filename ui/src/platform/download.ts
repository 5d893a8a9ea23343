// Offering a generated file to the user: in a browser through its download mechanism (a link to
// the file's bytes with the name it should be saved under); in the desktop window through the
// host's save dialog, since the web view there has no download manager.
import { bytesToBase64 } from './base64';
import { invokeHost, isHostPresent } from './host';

/**
 * Offers the bytes as a file named `fileName`. True once the file is handed over (a browser) or
 * saved (the desktop window); false when the person cancelled the save dialog. Rejects with the
 * system's text when the file could not be written.
 */
export async function offerDownload(blob: Blob, fileName: string): Promise<boolean> {
  if (isHostPresent()) {
    const data = bytesToBase64(new Uint8Array(await blob.arrayBuffer()));
    const path = await invokeHost('file_save_as', { title: 'Save File', defaultName: fileName, data });
    return typeof path === 'string';
  }
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The web view reads the bytes after the click returns, sometimes much later; released
    // right away, the file can arrive empty or not at all.
    setTimeout(() => URL.revokeObjectURL(url), 40_000);
  }
  return true;
}

export type TextFileKind = 'csv' | 'json';

const MIME: Record<TextFileKind, string> = {
  csv: 'text/csv;charset=utf-8;',
  json: 'application/json',
};

/** The file's text: a record is written as JSON with two-space indentation, keys in their order. */
export function textFileContent(content: string | object): string {
  return typeof content === 'string' ? content : JSON.stringify(content, null, 2);
}

/** Offers a CSV text, or a JSON text or record, as a named file (see offerDownload). */
export function downloadTextFile(content: string | object, fileName: string, kind: TextFileKind): Promise<boolean> {
  return offerDownload(new Blob([textFileContent(content)], { type: MIME[kind] }), fileName);
}
