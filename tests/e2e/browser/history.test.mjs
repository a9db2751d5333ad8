// The History page in an ordinary browser: tavrel-agent --serve on a sandbox, driven through
// Chromium. The list with its badges, its loading, empty and failure states, the filter, the
// keyboard, rename and delete, and names that try to break the layout. Screenshots are kept in
// tests/e2e/artifacts/browser.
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
  signIn,
  slicesMatchTheView,
  startServices,
  waitMs,
} from "./services.mjs";

const artifacts = join(root, "tests/e2e/artifacts/browser");
const listPath = "/api/ai/chat/conversations";

let services;
let browser;
let context;
let page;
const dialogs = [];
const errors = [];
let answerDialogs = true;

const control = (path, body) => sandboxControl(services, path, body);
const seed = (name, source = "tavrel-agent") =>
  control("conversation", { email: "demo@tavrel.test", name, exchanges: 1, source });

const hostile = {
  markup: `<img src=x onerror="window.__pwned=1"><b>Bold</b> & "quotes"`,
  long: `Long ${"name ".repeat(1000)}`.slice(0, 5000),
  rtl: "مراجعة المبيعات الفصلية \u202Eevil\u202C",
};

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  services = await startServices(buildDir);
  for (const name of Object.values(hostile)) await seed(name, "chat");
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1100, height: 800 }, ignoreHTTPSErrors: true });
  page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    void (answerDialogs ? dialog.accept() : dialog.dismiss());
  });
  await signIn(page, services);
});

after(async () => {
  await context?.close();
  await browser?.close();
  await services?.close();
});

async function step(name, action) {
  try {
    await action();
  } catch (error) {
    await page.screenshot({ path: join(artifacts, `history-${name}-failed.png`) }).catch(() => {});
    throw error;
  }
}

const rows = () => page.getByRole("list", { name: "Conversations" }).getByRole("listitem");
const openButton = (name) => page.getByRole("button", { name: new RegExp(`^${name}`) });

async function openHistory() {
  await page.evaluate(() => (window.location.hash = "#/"));
  await page.waitForFunction(() => window.location.hash === "#/");
  await page.getByRole("link", { name: "History" }).click();
  await page.waitForFunction(() => window.location.hash === "#/sessions");
}

test("the list shows the portal's and this client's conversations with their badges and times", () =>
  step("loaded", async () => {
    await openHistory();
    await page.getByRole("heading", { name: "History" }).waitFor();
    await page.getByText("Your conversations, synced with the portal").waitFor();
    await openButton("Churn among annual plans").waitFor();
    // Only the sources "chat" and "tavrel-agent" are asked for.
    assert.equal(await page.getByText("Why did refunds rise in May?").count(), 0);
    const churn = openButton("Churn among annual plans");
    assert.match(await churn.textContent(), /Agent/);
    assert.match(await churn.textContent(), /2h ago/);
    assert.match(await openButton("Quarterly revenue by region").textContent(), /Portal.*3d ago/);
    await page.screenshot({ path: join(artifacts, "history-loaded-1100x800.png") });
    await assertAccessible(page, "the history list");
  }));

test("hostile names are text, cut with an ellipsis, and keep the layout", () =>
  step("hostile", async () => {
    await page.getByText(`<b>Bold</b>`, { exact: false }).first().waitFor();
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    for (const width of [375, 1100]) {
      await page.setViewportSize({ width, height: 800 });
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `no sideways scroll at ${width}: ${overflow}`);
      await page.screenshot({ path: join(artifacts, `history-hostile-${width}x800.png`) });
    }
    const long = page.locator("[title^='Long name']").first();
    const cut = await long.evaluate((node) => node.scrollWidth > node.clientWidth && getComputedStyle(node).textOverflow);
    assert.equal(cut, "ellipsis");
  }));

test("the filter narrows the rows by name as one types, ignoring case and accents", () =>
  step("filter", async () => {
    await seed("Café résumé for Q3", "tavrel-agent");
    await page.getByRole("button", { name: "Refresh" }).click();
    await openButton("Café résumé for Q3").waitFor();
    const box = page.getByLabel("Search conversations");
    await box.fill("CAFE RESUME");
    await page.waitForFunction(() => document.querySelectorAll("[data-row-id]").length === 1);
    await openButton("Café résumé for Q3").waitFor();
    await box.fill("nothing is called this");
    await page.getByText("No conversations match").waitFor();
    await page.screenshot({ path: join(artifacts, "history-no-match-1100x800.png") });
    await box.fill("");
    await openButton("Churn among annual plans").waitFor();
  }));

test("the keyboard moves between rows, renames with F2 and deletes with Delete", () =>
  step("keyboard", async () => {
    const first = page.locator("[data-row-id]").first();
    await first.focus();
    await page.keyboard.press("ArrowDown");
    const focusedId = await page.evaluate(() => document.activeElement?.getAttribute("data-row-id"));
    assert.equal(focusedId, await page.locator("[data-row-id]").nth(1).getAttribute("data-row-id"));
    await page.keyboard.press("ArrowUp");

    await openButton("Café résumé for Q3").focus();
    await page.keyboard.press("F2");
    const field = page.getByLabel("Conversation name");
    await field.waitFor();
    assert.equal(await field.inputValue(), "Café résumé for Q3");
    assert.ok(await field.evaluate((node) => node === document.activeElement), "the field takes the focus");
    await field.fill("   ");
    await field.press("Enter");
    await page.waitForTimeout(0);
    assert.ok(await field.isVisible(), "blanks keep edit mode");
    await field.press("Escape");
    await field.waitFor({ state: "detached" });

    await openButton("Café résumé for Q3").focus();
    await page.keyboard.press("F2");
    await field.fill("Café summary, renamed");
    await page.screenshot({ path: join(artifacts, "history-renaming-1100x800.png") });
    await field.press("Enter");
    await openButton("Café summary, renamed").waitFor();

    answerDialogs = false;
    const asked = dialogs.length;
    await openButton("Café summary, renamed").focus();
    await page.keyboard.press("Delete");
    while (dialogs.length === asked) await new Promise((resolve) => setImmediate(resolve));
    await openButton("Café summary, renamed").waitFor();
    answerDialogs = true;
    await openButton("Café summary, renamed").focus();
    await page.keyboard.press("Delete");
    await openButton("Café summary, renamed").waitFor({ state: "detached" });
    assert.deepEqual(dialogs.slice(-2), [
      "Delete this conversation? This cannot be undone.",
      "Delete this conversation? This cannot be undone.",
    ]);
  }));

test("under a filter, rows that a refresh brings or a delete takes show as they match", () =>
  step("filter-changes", async () => {
    const names = () => page.locator("[data-row-id] span[dir='auto']").allTextContents();
    const box = page.getByLabel("Search conversations");
    await box.fill("ANNUAL");
    await page.waitForFunction(() => document.querySelectorAll("[data-row-id]").length === 1);
    await seed("Annual renewals by month", "chat");
    await seed("Weekly orders", "chat");
    await page.getByRole("button", { name: "Refresh" }).click();
    await openButton("Annual renewals by month").waitFor();
    assert.deepEqual(await names(), ["Annual renewals by month", "Churn among annual plans"]);
    await openButton("Annual renewals by month").focus();
    await page.keyboard.press("Delete");
    await openButton("Annual renewals by month").waitFor({ state: "detached" });
    assert.deepEqual(await names(), ["Churn among annual plans"]);
    await box.fill("");
    await openButton("Weekly orders").waitFor();
    await openButton("Quarterly revenue by region").waitFor();
  }));

test("a failed load shows the warning and keeps the rows; loading and empty lists say so", () =>
  step("states", async () => {
    await control("script", { path: listPath, method: "GET", responses: [{ status: 503, bodyText: "down" }] });
    await page.getByRole("button", { name: "Refresh" }).click();
    await page.getByRole("alert").getByText("Failed to load conversations (503)").waitFor();
    await openButton("Churn among annual plans").waitFor();
    await page.screenshot({ path: join(artifacts, "history-failure-1100x800.png") });
    await assertAccessible(page, "the history failure");

    await control("script", {
      path: listPath,
      method: "GET",
      responses: [{ status: 200, delayMs: 1500, body: { data: [] } }],
    });
    await openHistory();
    await page.getByText("Loading history...").waitFor();
    await page.screenshot({ path: join(artifacts, "history-loading-1100x800.png") });
    await page.getByText("No conversations yet. Start a chat and it will appear here.").waitFor();
    await page.screenshot({ path: join(artifacts, "history-empty-1100x800.png") });
    await assertAccessible(page, "the empty history");
    assert.deepEqual(errors, []);
  }));

test("every slice the core published matches the view's types", slicesMatchTheView);
