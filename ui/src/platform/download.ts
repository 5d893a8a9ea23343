// Offering a generated file to the user through the web view's download mechanism: a link to the
// file's bytes with the name it should be saved under.

/** Offers the bytes as a file named `fileName`. */
export function offerDownload(blob: Blob, fileName: string): void {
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

/** Offers a CSV text, or a JSON text or record, as a named file. */
export function downloadTextFile(content: string | object, fileName: string, kind: TextFileKind): void {
  offerDownload(new Blob([textFileContent(content)], { type: MIME[kind] }), fileName);
}
