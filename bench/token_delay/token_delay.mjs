// End-to-end delay of the streaming answer: the sandbox writes pieces at 1000 per second, each
// holding the time it was written; the page notes, at the display frame after each change of
// the streaming bubble, how old the newest piece on screen is. Web host mode in Chromium.
// Run: node bench/token_delay/token_delay.mjs [--build <dir>] [--pieces N]
import { parseArgs } from "node:util";
import { resolve } from "node:path";
import { launchBrowser, root, sandboxControl, signInToChat, startServices } from "../../tests/e2e/browser/services.mjs";

const { values } = parseArgs({
  options: { build: { type: "string", default: "build/release" }, pieces: { type: "string", default: "3000" } },
});
const pieces = Number(values.pieces);
const services = await startServices(resolve(root, values.build));
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 }, ignoreHTTPSErrors: true });
  const page = await context.newPage();
  page.setDefaultTimeout(120000);
  await signInToChat(page, services);
  await page.evaluate(() => {
    const samples = (window.__tokenDelays = []);
    const stamp = /\d{13}/g;
    let newestSeen = 0;
    new MutationObserver(() => {
      const bubble = document.querySelector(".streaming");
      if (!bubble) return;
      const stamps = bubble.textContent.match(stamp);
      if (!stamps) return;
      const newest = Number(stamps[stamps.length - 1]);
      if (newest <= newestSeen) return;
      newestSeen = newest;
      requestAnimationFrame(() => samples.push(Date.now() - newest));
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  await sandboxControl(services, "agent/script", { responses: [{ stampedPieces: pieces, delayMs: 1 }] });
  const box = page.getByLabel("Message", { exact: true });
  await box.fill("Stream the stamped answer");
  await box.press("Enter");
  await page.locator(".streaming").waitFor();
  await page.locator(".streaming").waitFor({ state: "detached" });
  const delays = (await page.evaluate(() => window.__tokenDelays)).sort((a, b) => a - b);
  const at = (share) => delays[Math.min(delays.length - 1, Math.floor(share * delays.length))];
  console.log(`pieces ${pieces} at 1 ms apart, ${delays.length} frames with new text`);
  console.log(`delay write → on screen: median ${at(0.5)} ms, p95 ${at(0.95)} ms, max ${delays[delays.length - 1]} ms`);
  await context.close();
} finally {
  await browser.close();
  await services.close();
}
