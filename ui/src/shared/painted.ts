/**
 * Resolves once what the page has drawn so far is on screen: before work that holds this thread
 * for a while, so that the screen a person waits on shows first. Without frames (a test
 * environment) it resolves on the next task.
 */
export function painted(): Promise<void> {
  return new Promise<void>((resolve) => {
    if (typeof requestAnimationFrame !== 'function') setTimeout(resolve, 0);
    else requestAnimationFrame(() => requestAnimationFrame(() => resolve()));
  });
}
