// Starts the interface afresh (the start sequence runs again; the signed-in user stays).
export function reloadInterface(): void {
  window.location.reload();
}
