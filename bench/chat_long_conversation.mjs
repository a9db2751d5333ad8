// The chat in Chromium with a long conversation: how long a 1,000-message conversation takes to
// open to its end drawn and to every message in the list (with the style and layout time inside
// it), how long Enter takes to show the question in it against a new conversation, and the page's
// JavaScript heap and DOM size after the sends.
// Runs tavrel-agent --serve on a sandbox as the browser tests do.
// Run: node bench/chat_long_conversation.mjs [--build <dir>] [--runs N] [--sends N] [--exchanges N]
import { argv } from "node:process";
import { buildDir as defaultBuild, launchBrowser, sandboxControl, signInToChat, startServices, waitMs } from "../tests/e2e/browser/services.mjs";

const option = (name, fallback) => {
  const at = argv.indexOf(`--${name}`);
  return at >= 0 ? argv[at + 1] : fallback;
};
const buildDir = option("build", defaultBuild);
const runs = Number(option("runs", 7));
const sends = Number(option("sends", 10));
const exchanges = Number(option("exchanges", 500));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values) =>
  `median ${median(values).toFixed(1)}, min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)} (n=${values.length})`;

const services = await startServices(buildDir);
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 }, ignoreHTTPSErrors: true });
  const page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const metrics = async () =>
    Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map(({ name, value }) => [name, value]));

  const seed = (name, count) =>
    sandboxControl(services, "conversation", { email: "demo@tavrel.test", name, exchanges: count });
  const { id: long } = await seed("A long conversation", exchanges);
  const { id: short } = await seed("A short one", 1);
  await signInToChat(page, services);

  // From the address change to the frame after the last message is drawn, and to the frame after
  // every message of the conversation is in the list (the earlier ones may follow the end).
  const open = async (id, lastText, count) =>
    page.evaluate(
      ({ id, lastText, count }) =>
        new Promise((done) => {
          const start = performance.now();
          const afterFrame = () =>
            new Promise((after) => requestAnimationFrame(() => setTimeout(() => after(performance.now() - start))));
          let lastShown;
          window.location.hash = `#/c/${id}`;
          const look = () => {
            const rows = document.querySelectorAll(".conversation-list > .message-row");
            if (!lastShown && rows[rows.length - 1]?.textContent.includes(lastText)) lastShown = afterFrame();
            if (lastShown && rows.length === count)
              Promise.all([lastShown, afterFrame()]).then(([last, all]) => done({ last, all }));
            else requestAnimationFrame(look);
          };
          look();
        }),
      { id, lastText, count },
    );

  const opening = [];
  const whole = [];
  const styleAndLayout = [];
  const script = [];
  for (let run = 0; run < runs; run += 1) {
    await open(short, "Answer 1:", 2);
    const before = await metrics();
    const opened = await open(long, `Answer ${exchanges}:`, exchanges * 2);
    opening.push(opened.last);
    whole.push(opened.all);
    const after = await metrics();
    styleAndLayout.push(
      (after.LayoutDuration - before.LayoutDuration + after.RecalcStyleDuration - before.RecalcStyleDuration) * 1000,
    );
    script.push((after.ScriptDuration - before.ScriptDuration) * 1000);
  }
  console.log(`open a ${exchanges * 2}-message conversation: ${spread(opening)} ms`);
  console.log(`  to every message in the list: ${spread(whole)} ms`);
  console.log(`  of which style + layout: ${spread(styleAndLayout)} ms`);
  console.log(`  of which script: ${spread(script)} ms`);

  // From the Enter key to the frame after the question appears in the list.
  const send = async (question) => {
    const box = page.getByLabel("Message", { exact: true });
    await box.fill(question);
    const shown = page.evaluate(
      (question) =>
        new Promise((done) => {
          let start = 0;
          document.addEventListener("keydown", (event) => event.key === "Enter" && (start = performance.now()), {
            capture: true,
            once: true,
          });
          const look = () => {
            const rows = document.querySelectorAll(".conversation-list > .message-row.user");
            if (start && rows[rows.length - 1]?.textContent.includes(question))
              requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
            else requestAnimationFrame(look);
          };
          look();
        }),
      question,
    );
    await box.press("Enter");
    const ms = await shown;
    await page.locator(".streaming").waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Send" }).waitFor();
    return ms;
  };
  const sendTimes = async (label, count) => {
    const times = [];
    for (let sent = 0; sent < count; sent += 1) times.push(await send(`${label} question ${sent}`));
    return times;
  };
  const mib = (bytes) => (bytes / 1048576).toFixed(1);
  const heap = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    return metrics();
  };

  // The heap after each half of the sends: what grows with the exchanges, beyond their own DOM.
  const opened = await heap();
  const inLong = await sendTimes("long", Math.ceil(sends / 2));
  const halfway = await heap();
  inLong.push(...(await sendTimes("later", Math.floor(sends / 2))));
  const afterLong = await heap();
  console.log(
    `JS heap in the long conversation: opened ${mib(opened.JSHeapUsedSize)}, after ${Math.ceil(sends / 2)} sends ` +
      `${mib(halfway.JSHeapUsedSize)}, after ${sends} ${mib(afterLong.JSHeapUsedSize)} MiB`,
  );
  await page.getByRole("button", { name: "New chat" }).click();
  await page.locator(".chat-empty").waitFor();
  const inNew = await sendTimes("new", sends);
  const afterNew = await heap();
  console.log(`Enter to the question shown, new conversation: ${spread(inNew)} ms`);
  console.log(`Enter to the question shown, ${exchanges * 2}-message conversation: ${spread(inLong)} ms`);
  console.log(`JS heap after the sends in the long conversation: ${mib(afterLong.JSHeapUsedSize)} MiB, ${afterLong.Nodes} DOM nodes`);
  console.log(`JS heap after the sends in the new conversation: ${mib(afterNew.JSHeapUsedSize)} MiB, ${afterNew.Nodes} DOM nodes`);
} finally {
  await browser.close();
  await services.close();
}
