// The view's work on the long lists of the workspace pages, web host mode in Chromium: History
// with 2,000 conversations and Data with 1,000 sources, and the AI Feed with 50 insights (first
// draw only, budget 16 ms: it has no filter). Two figures per list page, each over several runs
// (median, minimum, maximum):
//  - first draw: the view's work once the list's state arrives: the task that takes the message
//    (parse, store, render) and the frame that draws it (style, layout, paint), each timed inside
//    the page from its start to the next task; budget 50 ms;
//  - a keystroke in the page's filter: the same for the key's own task, the state that comes back
//    and its frame, for a key that narrows the list and for the Backspace that brings every row
//    back; budget 8 ms. Beside it the whole delay from the key to the frame that shows the rows,
//    which includes the core's filtering and the trip over the bridge.
// Also printed: all the page's main-thread work over the same span as Chromium counts it
// (TaskDuration), an upper bound that takes in the bench's own polling and whatever else ran.
// The lists are the sandbox's answers, scripted with a delay, so that each run's arrival is apart
// from the page's opening.
// Run: node bench/workspace_lists/workspace_lists.mjs [--build <dir>] [--runs N]
//        [--only history|data|feed] (that page alone; may be given more than once)
import { parseArgs } from "node:util";
import { resolve } from "node:path";
import { launchBrowser, root, sandboxControl, signIn, startServices } from "../../tests/e2e/browser/services.mjs";
import { recordViewWork, spread } from "../view_work.mjs";

const { values } = parseArgs({
  options: {
    build: { type: "string", default: "build/release" },
    runs: { type: "string", default: "15" },
    only: { type: "string", multiple: true },
  },
});
const runs = Number(values.runs);
const answerDelayMs = 400;

const conversations = Array.from({ length: 2000 }, (_, i) => {
  const n = String(i + 1).padStart(4, "0");
  const updated = 1767225600 - i * 3600;
  return {
    id: `bench-conversation-${n}`,
    name: `Conversation ${n} about ${["orders", "refunds", "churn", "revenue"][i % 4]} by region`,
    created_at: updated - 86400,
    updated_at: updated,
    source: i % 3 === 0 ? "chat" : "tavrel-agent",
  };
});

const integrations = Array.from({ length: 1000 }, (_, i) => {
  const n = String(i + 1).padStart(4, "0");
  const type = ["csv", "excel", "sage", "custom"][i % 4];
  return {
    id: `bench-integration-${n}`,
    name: `Source ${n} ${["Orders", "Customers", "Invoices", "Stock"][i % 4]}.${type === "excel" ? "xlsx" : "csv"}`,
    type,
    enabled: i % 7 !== 0,
    lastSyncStatus: i % 11 === 0 ? "error" : "success",
    lastSyncAt: i % 2 === 0 ? "2026-11-30T10:00:00.000Z" : undefined,
  };
});

const insights = Array.from({ length: 50 }, (_, i) => ({
  id: `bench-insight-${i + 1}`,
  fingerprint: `bench-${i + 1}`,
  title: `Finding ${i + 1}: ${["refunds", "stock", "churn", "orders"][i % 4]} changed in the ${["North", "South"][i % 2]}`,
  description: `Line one of finding ${i + 1}\nLine two with the figures 48 against 23`,
  severity: ["high", "medium", "low"][i % 3],
  status: ["new", "in_review"][i % 2], // all open: the feed opens on its Open tab
  source_label: "Orders",
  last_detected_at: new Date(Date.UTC(2026, 11, 1) - i * 3600000).toISOString(),
  occurrence_count: 1 + (i % 4),
  recommended_actions: "Check the reviews\nCompare shipping delays",
  evidence_json: JSON.stringify({ whyGenerated: "Week-over-week change above 50%" }),
  verification_link: "/data-sources",
}));

// How to count the rows a page's list holds, drawn or not: a long list draws those in view and
// gives the whole count as each row's aria-setsize; the feed's cards are counted.
const rowsOfList = (label) => ({ selector: `ul[aria-label='${label}'] > li`, setSize: true });

const pages = [
  {
    id: "history",
    name: "History",
    route: "#/sessions",
    rows: 2000,
    list: "Conversations",
    count: rowsOfList("Conversations"),
    filterLabel: "Search conversations",
    narrowingKey: "7",
    script: () => ({
      path: "/api/ai/chat/conversations",
      method: "GET",
      responses: [{ status: 200, delayMs: answerDelayMs, body: { data: conversations } }],
    }),
  },
  {
    id: "data",
    name: "Data",
    route: "#/data",
    rows: 1000,
    list: "Data sources",
    count: rowsOfList("Data sources"),
    filterLabel: "Search sources",
    narrowingKey: "7",
    script: () => ({
      path: "/api/settings",
      method: "GET",
      responses: [
        { status: 200, delayMs: answerDelayMs, body: { documents: [{ setting_value: integrations }] } },
      ],
    }),
  },
  {
    id: "feed",
    name: "AI Feed",
    route: "#/feed",
    rows: 50,
    count: { selector: "main article", setSize: false },
    firstDrawBudget: 16,
    // Stored before signing in: the watcher polls the same path and may take the scripted answer,
    // and the page's own load then still gets the 50 insights (its first poll announces none).
    seed: () => ["insights", { email: "demo@tavrel.test", insights, replace: true }],
    script: () => ({
      path: "/api/ai/insights",
      method: "GET",
      responses: [{ status: 200, delayMs: answerDelayMs, body: { data: insights } }],
    }),
  },
];
const unknown = (values.only ?? []).filter((id) => !pages.some((list) => list.id === id));
if (unknown.length > 0) throw new Error(`--only takes ${pages.map((list) => list.id).join(", ")}, not ${unknown.join(", ")}`);
const measured = values.only ? pages.filter((list) => values.only.includes(list.id)) : pages;

const services = await startServices(resolve(root, values.build));
for (const list of measured) if (list.seed) await sandboxControl(services, ...list.seed());
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 }, ignoreHTTPSErrors: true });
  // The view's work on each state message of the measured pages, and each key's own task.
  await recordViewWork(context, { slices: "page\\.(history|data|insights)(\\.rows)?", keys: true });
  const page = await context.newPage();
  page.setDefaultTimeout(120000);
  await signIn(page, services);
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  // Chromium's count of the page's main-thread work so far, in ms.
  const mainThreadMs = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    return metrics.find((metric) => metric.name === "TaskDuration").value * 1000;
  };
  // The number of rows the page's list holds.
  const listed = (count) =>
    page.evaluate(
      ({ selector, setSize }) =>
        setSize
          ? Number(document.querySelector(selector)?.getAttribute("aria-setsize") ?? 0)
          : document.querySelectorAll(selector).length,
      count,
    );
  // Resolves, with its time, after the frame in which the list holds at least `atLeast` rows, or
  // other than `not` rows, has been drawn.
  const drawn = (count, { atLeast, not }) =>
    page.evaluate(
      ([{ selector, setSize }, atLeast, not]) =>
        new Promise((done) => {
          const look = () => {
            const rows = setSize
              ? Number(document.querySelector(selector)?.getAttribute("aria-setsize") ?? 0)
              : document.querySelectorAll(selector).length;
            if (atLeast !== null ? rows >= atLeast : rows !== not)
              requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0));
            else requestAnimationFrame(look);
          };
          look();
        }),
      [count, atLeast ?? null, not ?? null],
    );
  const settled = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 50))));

  for (const list of measured) {
    const firstDraw = { view: [], all: [] };
    const narrowing = { view: [], all: [], delay: [] };
    const widening = { view: [], all: [], delay: [] };
    // The view's work recorded since the last call, in ms.
    const viewWork = () =>
      page.evaluate(() => window.__viewWork.splice(0).reduce((sum, record) => sum + record.task + record.frame, 0));
    let retries = 0;
    for (let run = 0; run < runs; run += 1) {
      await page.evaluate(() => (window.location.hash = "#/"));
      await page.waitForFunction(() => window.location.hash === "#/");
      await settled();
      await sandboxControl(services, "script", list.script());
      await page.evaluate((route) => (window.location.hash = route), list.route);
      await page.locator("[role=status]").first().waitFor();
      await settled();
      await viewWork();
      // A watcher's poll took the scripted answer and the list came with the page: run again.
      if ((await listed(list.count)) >= list.rows && retries < runs) {
        retries += 1;
        run -= 1;
        continue;
      }
      const before = await mainThreadMs();
      // History also lists the demo workspace's own few conversations.
      await drawn(list.count, { atLeast: list.rows });
      firstDraw.all.push((await mainThreadMs()) - before);
      await settled();
      firstDraw.view.push(await viewWork());

      if (!list.filterLabel) continue;
      const box = page.getByLabel(list.filterLabel);
      await box.focus();
      for (const [key, into] of [
        [list.narrowingKey, narrowing],
        ["Backspace", widening],
      ]) {
        await settled();
        const rowsBefore = await listed(list.count);
        await page.evaluate(() =>
          document.addEventListener("keydown", () => (window.__keyAt = performance.now()), { once: true, capture: true }),
        );
        await viewWork();
        const start = await mainThreadMs();
        await page.keyboard.press(key);
        const shownAt = await drawn(list.count, { not: rowsBefore });
        into.all.push((await mainThreadMs()) - start);
        into.delay.push(shownAt - (await page.evaluate(() => window.__keyAt)));
        await settled();
        into.view.push(await viewWork());
      }
    }
    console.log(`${list.name}, ${list.rows} rows`);
    const report = (what, figures, budget) => {
      console.log(`  ${what}, view work:        ${spread(figures.view)}  (budget ${budget} ms)`);
      console.log(`  ${what}, all main thread:  ${spread(figures.all)}`);
      if (figures.delay) console.log(`  ${what}, key → frame:      ${spread(figures.delay)}`);
    };
    report("first draw", firstDraw, list.firstDrawBudget ?? 50);
    if (!list.filterLabel) continue;
    report(`key "${list.narrowingKey}" narrowing`, narrowing, 8);
    report("Backspace widening", widening, 8);
  }
  await context.close();
} finally {
  await browser.close();
  await services.close();
}
