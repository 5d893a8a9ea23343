// Types of the browser benchmark page, for the end-to-end tests that reuse it.
export function openBenchPage(options: { root: string; benchDir: string; wasmDir: string }): Promise<{
  /** A playwright-core Page. */
  page: unknown;
  /** A file's address on the page's server. */
  url(path: string): string;
  close(): Promise<void>;
}>;
export function benchImage(options: {
  nativeDir: string;
  benchDir: string;
  name: string;
  tool: string;
  shared?: string;
}): string;
