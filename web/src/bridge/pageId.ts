function randomHex(bytes: number): string {
  const values = crypto.getRandomValues(new Uint8Array(bytes));
  return Array.from(values, (value) => value.toString(16).padStart(2, "0")).join("");
}

/**
 * This page load's id: the hello carries it (a new one means nothing is drawn yet), and on a web
 * host it names the tab, whose WebSocket and file uploads carry it, so the tabs' request ids may coincide.
 */
export const pageId = randomHex(16);
