// The AI Feed in an ordinary browser: tavrel-agent --serve on a sandbox, driven through Chromium.
// The feed with its tabs and counts, the badge that follows the read map, Generate, Investigate
// handing the question to the chat once, the empty states, a failure in the banner and hostile
// insight texts drawn as text. Screenshots are kept in tests/e2e/artifacts/browser.
// Run: node --test tests/e2e/browser [--build <dir>] (TAVREL_BUILD_DIR).
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import {
  assertAccessible,
  buildDir,
  launchBrowser,
  root,
  sandboxControl,
  signInToChat,
  startServices,
  waitMs,
} from "./services.mjs";

const artifacts = join(root, "tests/e2e/artifacts/browser");
const demoEmail = "demo@tavrel.test";

let services;
let browser;
let page;
const errors = [];

const control = (path, body) => sandboxControl(services, path, body);
const setInsights = (insights) => control("insights", { email: demoEmail, insights, replace: true });
const hoursAgo = (hours) => new Date(Date.now() - hours * 3600000).toISOString();

const fourInsights = [
  { fingerprint: "b-closed", title: "Churn fell back", severity: "low", status: "resolved", last_detected_at: hoursAgo(30) },
  {
    fingerprint: "b-high",
    title: "Refunds doubled",
    description: "48 refunds this week\nagainst 23 last week",
    severity: "high",
    status: "new",
    source_label: "Orders",
    last_detected_at: hoursAgo(2),
    occurrence_count: 3,
    recommended_actions: "Check the reviews\nCompare shipping delays",
    evidence_json: JSON.stringify({ whyGenerated: "Week-over-week change above 50%" }),
    verification_link: "/data-sources",
  },
  { fingerprint: "b-medium", title: "Stock levels missing", severity: "medium", status: "in_review", last_detected_at: hoursAgo(5) },
  { fingerprint: "b-dismissed", title: "Old spike", severity: "high", status: "dismissed", last_detected_at: hoursAgo(100) },
];

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  services = await startServices(buildDir);
  browser = await launchBrowser();
  await setInsights(fourInsights);
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 }, ignoreHTTPSErrors: true });
  page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  page.on("pageerror", (error) => errors.push(error.message));
  await signInToChat(page, services);
});

after(async () => {
  await browser?.close();
  await services?.close();
});

// Runs one step; when it fails, what the page showed is kept beside the others.
async function step(name, action) {
  try {
    await action();
  } catch (error) {
    await page.screenshot({ path: join(artifacts, `insights-${name}-failed.png`) }).catch(() => {});
    throw error;
  }
}

async function openFeed() {
  await page.evaluate(() => (window.location.hash = "#/feed"));
  await page.getByRole("heading", { name: "AI Feed", level: 1 }).waitFor();
  await page.getByText("Loading insights...").waitFor({ state: "detached" });
  await page.getByRole("button", { name: "Refresh" }).and(page.locator(":enabled")).waitFor();
}

async function refresh() {
  await page.getByRole("button", { name: "Refresh" }).click();
  await page.getByRole("button", { name: "Refresh" }).and(page.locator(":enabled")).waitFor();
}

const cardTitles = () => page.locator("article h2").allTextContents();
const feedItem = () => page.locator("nav a", { hasText: "AI Feed" });

test("the feed shows its tabs and counts, and opening it clears the sidebar's badge", () =>
  step("feed", async () => {
    // The watcher's first poll counts the open insights nobody has read yet.
    await feedItem().getByText("2", { exact: true }).waitFor();
    await openFeed();
    await feedItem().getByText("2", { exact: true }).waitFor({ state: "detached" });
    assert.deepEqual(await cardTitles(), ["Refunds doubled", "Stock levels missing"]);
    for (const [caption, value] of [
      ["Open", "2"],
      ["High severity", "1"],
      ["Resolved / dismissed", "2"],
      ["All insights", "4"],
    ])
      await page.locator("dl div", { has: page.getByText(caption, { exact: true }) }).getByText(value).waitFor();
    const card = page.getByRole("article", { name: "Refunds doubled" });
    for (const text of ["High", "New", "Orders", "2h ago", "Seen 3×", "Why: Week-over-week change above 50%",
      "Suggested next steps", "Check the reviews", "Compare shipping delays"])
      await card.getByText(text, { exact: true }).waitFor();
    assert.equal(await card.locator("p").first().innerText(), "48 refunds this week\nagainst 23 last week");
    const verify = card.getByRole("link", { name: "Verify in portal" });
    assert.match(await verify.getAttribute("href"), /\/portal\/data-sources$/);
    assert.equal(await verify.getAttribute("target"), "_blank");
    assert.equal(await page.getByRole("link", { name: "Portal feed" }).getAttribute("target"), "_blank");
    await page.getByRole("article", { name: "Stock levels missing" }).getByText("In Review").waitFor();
    await page.screenshot({ path: join(artifacts, "insights-open-1100x800.png"), fullPage: true });
    await assertAccessible(page, "the AI Feed");

    await page.getByRole("tab", { name: "Closed (2)" }).click();
    await page.getByRole("tab", { name: "Closed (2)", selected: true }).waitFor();
    assert.deepEqual(await cardTitles(), ["Churn fell back", "Old spike"]);
    await page.getByRole("tab", { name: "All (4)" }).click();
    await page.waitForFunction(() => document.querySelectorAll("article").length === 4);
    await page.setViewportSize({ width: 375, height: 800 });
    await page.screenshot({ path: join(artifacts, "insights-all-375x800.png"), fullPage: true });
    await page.setViewportSize({ width: 1100, height: 800 });
    await page.getByRole("tab", { name: "Open (2)" }).click();
  }));

test("the empty states name their tab; Generate then shows the new findings", () =>
  step("generate", async () => {
    await setInsights([]);
    await openFeed();
    await refresh();
    await page.getByText("No insights yet").waitFor();
    await page.getByRole("link", { name: "Open the portal AI Feed" }).waitFor();
    await page.getByRole("tab", { name: "Closed (0)" }).click();
    await page.getByText("No closed insights yet").waitFor();
    await page.getByText("Insights you resolve or dismiss will appear here.").waitFor();
    await page.screenshot({ path: join(artifacts, "insights-empty-1100x800.png") });
    await page.getByRole("tab", { name: "Open (0)" }).click();

    const rows = Array.from({ length: 8 }, (_, week) => ({ week: week + 1, revenue: week < 4 ? 100 : 170 }));
    await control("rows", { email: demoEmail, dataset: "Weekly revenue", rows });
    await page.getByRole("button", { name: "Generate" }).click();
    await page.getByRole("article", { name: "revenue rose 70% in Weekly revenue" }).waitFor();
    await page.getByRole("button", { name: "Generate" }).and(page.locator(":enabled")).waitFor();
    await page.screenshot({ path: join(artifacts, "insights-generated-1100x800.png") });
  }));

test("Investigate lands in the chat with the service's question, sent once", () =>
  step("investigate", async () => {
    await setInsights([{ fingerprint: "b-inv", title: "Margins slipped", description: "Down 4 points", severity: "high" }]);
    await openFeed();
    await refresh();
    await page.waitForFunction(() => document.querySelectorAll("article").length === 1);
    await page.getByRole("article", { name: "Margins slipped" }).getByRole("button", { name: "Investigate with agent" }).click();
    await page.waitForFunction(() => window.location.hash.startsWith("#/c/"));
    const question = page.locator(".message-row.user", { hasText: "Investigate this insight: Margins slipped" });
    await question.first().waitFor();
    await page.locator(".working-row").waitFor({ state: "detached" });
    assert.equal(await question.count(), 1);
    assert.doesNotMatch(await page.evaluate(() => window.location.hash), /[?&]q=/);
    await page.screenshot({ path: join(artifacts, "insights-investigate-1100x800.png") });
  }));

test("a failing service shows in the warning banner with the counters hidden", () =>
  step("failure", async () => {
    await setInsights(fourInsights);
    await openFeed();
    await control("script", {
      path: "/api/ai/insights",
      method: "GET",
      responses: [{ status: 503, body: { error: "The feed is resting" } }],
    });
    await refresh();
    await page.getByRole("alert").getByText("The feed is resting").waitFor();
    assert.equal(await page.getByText("High severity", { exact: true }).count(), 0);
    assert.equal(await page.locator("article").count(), 2); // the list shown stays
    await page.screenshot({ path: join(artifacts, "insights-failure-1100x800.png") });
    await assertAccessible(page, "the AI Feed with a failure");
    await refresh();
    await page.getByRole("alert").waitFor({ state: "detached" });
  }));

test("hostile insight texts are shown as text, run nothing and break no layout", () =>
  step("hostile", async () => {
    const script = `<img src=x onerror="window.__pwned=1"><script>window.__pwned=1</script>`;
    await setInsights([
      {
        fingerprint: "b-hostile",
        title: `${script} ${"W".repeat(400)}`,
        description: `<b onmouseover="window.__pwned=1">bold</b> ${"long text ".repeat(1000)}`,
        severity: "high",
        source_label: `<a href="javascript:window.__pwned=1">source</a>`,
        recommended_actions: `<svg onload="window.__pwned=1">`,
        evidence_json: JSON.stringify({ whyGenerated: "<iframe src=javascript:window.__pwned=1>" }),
        verification_link: "javascript:window.__pwned=1",
      },
    ]);
    await openFeed();
    await refresh();
    await page.waitForFunction(() => document.querySelectorAll("article").length === 1);
    const card = page.locator("article");
    assert.equal((await card.locator("h2").textContent()).startsWith(script), true);
    assert.equal(await card.locator("img, script, b, iframe, [onload], [onerror], [onmouseover], a[href^=javascript]").count(), 0);
    const verify = card.getByRole("link", { name: "Verify in portal" });
    assert.match(await verify.getAttribute("href"), /^https:\/\/127\.0\.0\.1:\d+\/portal\/javascript:/);
    await card.locator("h2").hover();
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    const overflow = await page.evaluate(() => {
      const feed = document.querySelector("article");
      return feed.scrollWidth - feed.clientWidth;
    });
    assert.ok(overflow <= 1, `the card overflows by ${overflow}px`);
    await page.screenshot({ path: join(artifacts, "insights-hostile-1100x800.png") });
    assert.deepEqual(errors, []);
  }));
