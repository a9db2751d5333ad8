// Opening the Reports page's viewer on a 1 MB report, web host mode in Chromium, against the
// sandbox. The report is Markdown of about 1 MB (headings, paragraphs with inline marks and links,
// lists, code blocks, small tables, quotes, and one table of 2,500 rows), saved for the demo user
// through the sandbox's control endpoint. Each run clicks the card's "View report" button and
// times, from the click event (its time stamp) inside the page:
//  - first paint: to the end of the frame that first draws the viewer with the report's content
//    (its heading in the rendered body), budget 100 ms. This takes in everything on the way: the
//    intent's trip to the core, the core's rendering, the state's trip back over the bridge, its
//    parse and the view's DOM insertion, and the frame's style, layout and paint (timed to the
//    task after the frame's animation-frame callbacks, as the other Chromium benches do);
//  - whole: to the end of the frame after the report's last paragraph is in the DOM;
//  - the view's own work on the way (each `page.reports` state message's task: parse, store,
//    render, DOM insertion; and the frame after it: style, layout, paint), the longest animation
//    frame Chromium counted (long-animation-frame entries) and the bytes of the states received.
// Then Escape closes the viewer and the page settles before the next run.
// Run: node bench/report_viewer/report_viewer.mjs [--build <dir>] [--runs N]
import { parseArgs } from "node:util";
import { resolve } from "node:path";
import { launchBrowser, root, sandboxControl, signIn, startServices, waitMs } from "../../tests/e2e/browser/services.mjs";
import { recordViewWork, spread } from "../view_work.mjs";

const { values } = parseArgs({
  options: { build: { type: "string", default: "build/release" }, runs: { type: "string", default: "15" } },
});
const runs = Number(values.runs);
const budgetMs = 100;

const title = "Operations review 2026";
const lastSentence = "This is the end of the operations review.";
const regions = ["North", "South", "East", "West", "Central"];
const products = ["Espresso beans", "Filter papers", "Grinder", "Kettle", "Milk jug", "Tamper", "Scale"];
const statuses = ["On track", "Behind plan", "Ahead of plan", "Needs review"];

// About `targetBytes` of report Markdown, the same on every run.
function reportMarkdown(targetBytes) {
  const lines = [`# ${title}`, "", "_January - December 2026_", ""];
  lines.push(
    "This review covers **every region** and product line over the year. It brings together the " +
      "orders, refunds, stock and customer figures from the connected sources, with the _trends_ " +
      "that stood out, the `anomalies` the agent found and the next steps it recommends. See " +
      "[the data sources](https://portal.tavrel.test/data-sources) for where each figure comes from.",
    "",
  );
  const section = (n) => {
    const region = regions[n % regions.length];
    const product = products[n % products.length];
    const out = [`## ${n}. ${region}: ${product}`, ""];
    for (let p = 0; p < 3; p += 1)
      out.push(
        `In week ${(n * 3 + p) % 52 + 1} the ${region} region sold **${1200 + ((n * 37 + p * 11) % 900)} units** of ` +
          `${product}, ${p % 2 ? "up" : "down"} _${(n * 7 + p) % 40}%_ against the same week a year earlier. ` +
          `Refunds stayed at \`${(n + p) % 9}.${(n * 3) % 10}%\`, below the threshold the team agreed in March, ` +
          `and the average basket grew from ${40 + (n % 20)} to ${44 + (n % 23)} while delivery times held steady. ` +
          `The [weekly dashboard](https://portal.tavrel.test/ai-feed?week=${n}) has the daily figures behind this.`,
        "",
      );
    out.push("### Highlights", "");
    for (let i = 0; i < 6; i += 1)
      out.push(`- ${product} in ${regions[(n + i) % regions.length]}: ${statuses[(n + i) % statuses.length]}, **${(n * 13 + i * 7) % 100}** open orders`);
    out.push("", "### Next steps", "");
    for (let i = 1; i <= 4; i += 1) out.push(`${i}. Review the ${product.toLowerCase()} stock in ${regions[(n + i) % regions.length]} before week ${(n + i) % 52 + 1}`);
    out.push("", "```sql");
    out.push(
      "SELECT region, product, SUM(quantity) AS units, SUM(amount) AS revenue",
      "FROM orders",
      `WHERE product = '${product}' AND region = '${region}'`,
      `  AND ordered_at >= DATE '2026-${String((n % 12) + 1).padStart(2, "0")}-01'`,
      "GROUP BY region, product",
      "ORDER BY revenue DESC;",
      "```",
      "",
      "| Week | Orders | Refunds | Revenue |",
      "|---|--:|--:|--:|",
    );
    for (let w = 0; w < 8; w += 1)
      out.push(`| ${w + 1} | ${300 + ((n * 17 + w * 5) % 200)} | ${(n + w) % 12} | ${(12000 + ((n * 311 + w * 97) % 9000)).toFixed(2)} |`);
    out.push("", `> ${region} ${statuses[n % statuses.length].toLowerCase()}: the figures above are final for the week.`, "");
    return out;
  };
  const largeTable = () => {
    const out = ["## Orders by day, region and product", "", "| Date | Region | Product | Orders | Revenue | Change | Status |", "|---|---|---|--:|--:|--:|---|"];
    for (let r = 0; r < 2500; r += 1) {
      const day = new Date(Date.UTC(2026, 0, 1 + (r % 365))).toISOString().slice(0, 10);
      out.push(
        `| ${day} | ${regions[r % regions.length]} | ${products[r % products.length]} | ${100 + ((r * 37) % 900)} | ` +
          `${(1000 + ((r * 7919) % 90000) / 3).toFixed(2)} | ${((r * 13) % 41) - 20}% | ${statuses[r % statuses.length]} |`,
      );
    }
    out.push("");
    return out;
  };
  const size = () => lines.reduce((sum, line) => sum + line.length + 1, 0);
  for (let n = 1; size() < targetBytes - 1000; n += 1) {
    lines.push(...section(n));
    if (n === 40) lines.push(...largeTable());
  }
  lines.push("## Appendix: methodology", "", `Figures are rounded as the sources give them. ${lastSentence}`);
  return lines.join("\n");
}

const markdown = reportMarkdown(1 << 20);
const services = await startServices(resolve(root, values.build));
const browser = await launchBrowser();
try {
  await sandboxControl(services, "reports", {
    email: "demo@tavrel.test",
    reports: [{ title, period: "2026", report_json: markdown, created_at: "2026-12-01T10:00:00.000Z" }],
  });
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 }, ignoreHTTPSErrors: true });
  // The view's work on each `page.reports` state message, and the long animation frames
  // Chromium reports.
  await recordViewWork(context, { slices: "page\\.reports" });
  await context.addInitScript(() => {
    const frames = (window.__longFrames = []);
    new PerformanceObserver((list) => frames.push(...list.getEntries())).observe({ type: "long-animation-frame" });
  });
  const page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  await signIn(page, services);
  await page.evaluate(() => (window.location.hash = "#/reports"));
  const view = page.getByRole("button", { name: `View report ${title}` });
  await view.waitFor();
  const settled = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 100))));

  const firstPaint = [];
  const whole = [];
  const viewTask = [];
  const viewFrame = [];
  const longestFrame = [];
  let bytes = 0;
  for (let run = 0; run < runs; run += 1) {
    await settled();
    await page.evaluate(() => {
      window.__viewWork.length = 0;
      window.__longFrames.length = 0;
    });
    // Watches each frame from the click on: the first that holds the report's heading, and the
    // first whose body ends with the report's last paragraph, each timed to the task after it.
    await page.evaluate(
      ([title, lastSentence]) => {
        const open = (window.__open = {});
        document.addEventListener("click", (event) => (open.click = event.timeStamp), { capture: true, once: true });
        const afterFrame = (key) => setTimeout(() => (open[key] = performance.now()), 0);
        const look = () => {
          const body = document.querySelector("[role=dialog] .markdown");
          if (open.click !== undefined && body) {
            if (open.first === undefined && !open.firstSeen && body.querySelector("h1")?.textContent === title) {
              open.firstSeen = true;
              afterFrame("first");
            }
            let last = body;
            while (last.lastElementChild) last = last.lastElementChild;
            if (last !== body && last.textContent.endsWith(lastSentence)) {
              afterFrame("whole");
              return;
            }
          }
          requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      },
      [title, lastSentence],
    );
    await view.click();
    await page.waitForFunction(() => window.__open.first !== undefined && window.__open.whole !== undefined);
    await settled();
    const result = await page.evaluate(() => ({
      open: window.__open,
      work: window.__viewWork.filter((record) => record.at >= window.__open.click),
      longest: Math.max(0, ...window.__longFrames.filter((frame) => frame.startTime >= window.__open.click).map((frame) => frame.duration)),
    }));
    firstPaint.push(result.open.first - result.open.click);
    whole.push(result.open.whole - result.open.click);
    viewTask.push(result.work.reduce((sum, record) => sum + record.task, 0));
    viewFrame.push(result.work.reduce((sum, record) => sum + record.frame, 0));
    longestFrame.push(result.longest);
    bytes = result.work.reduce((sum, record) => sum + record.bytes, 0);
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
  }
  console.log(`report viewer, ${(markdown.length / 1048576).toFixed(2)} MiB of Markdown, ${(bytes / 1048576).toFixed(2)} MiB of state received per open`);
  console.log(`  click → first paint of its content: ${spread(firstPaint)}  (budget ${budgetMs} ms)`);
  console.log(`  click → whole report drawn:         ${spread(whole)}`);
  console.log(`  view's message tasks:               ${spread(viewTask)}`);
  console.log(`  view's frames after them:           ${spread(viewFrame)}`);
  console.log(`  longest animation frame:            ${spread(longestFrame)}`);
  await context.close();
} finally {
  await browser.close();
  await services.close();
}
