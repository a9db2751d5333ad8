// The Integrations and Reports pages in web host mode: the editor round trip, the result lines of
// Test, Fetch and Sync, the report viewer, the export's download and hostile report content.
// Screenshots go to tests/e2e/artifacts/browser. Run: node --test tests/e2e/browser (TAVREL_BUILD_DIR).
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import {
  assertAccessible,
  buildDir,
  launchBrowser,
  root,
  sandboxControl,
  signIn,
  signOut,
  slicesMatchTheView,
  startServices,
  waitMs,
} from "./services.mjs";

const artifacts = join(root, "tests/e2e/artifacts/browser");

let services;
let browser;
let context;
let page;
const errors = [];

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  services = await startServices(buildDir);
  browser = await launchBrowser();
  context = await browser.newContext({ ignoreHTTPSErrors: true, acceptDownloads: true, viewport: { width: 1100, height: 800 } });
  page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  page.on("pageerror", (error) => errors.push(error.message));
  await signIn(page, services);
});

after(async () => {
  if (page) await signOut(page).catch(() => {});
  await browser?.close();
  await services?.close();
});

// Runs one step; when it fails, what the page showed is kept beside the screenshots.
async function step(name, action) {
  try {
    await action();
  } catch (error) {
    await page.screenshot({ path: join(artifacts, `${name}-failed.png`) }).catch(() => {});
    throw error;
  }
}

async function downloadOf(click) {
  const [download] = await Promise.all([page.waitForEvent("download"), click()]);
  return { name: download.suggestedFilename(), text: readFileSync(await download.path(), "utf8") };
}

const card = (name) => page.locator("li").filter({ has: page.getByRole("heading", { name, exact: true }) });

test("integrations: the editor round trip and the Test, Fetch and Sync result lines", async () => {
  await step("integrations", async () => {
    await page.goto(`${services.entry}#/integrations`);
    await page.getByRole("heading", { name: "Demo Shop API" }).waitFor();
    assert.equal(await page.getByText("custom · 1 endpoint · last synced never").count(), 1);
    assert.equal((await page.content()).includes("demo-client-secret"), false, "a secret stays in the core");
    await assertAccessible(page, "integrations");

    await page.getByRole("button", { name: "New integration" }).click();
    await page.getByRole("heading", { name: "New integration" }).waitFor();
    await page.getByLabel("Name", { exact: true }).fill("Browser CRM");
    await page.getByLabel("Type", { exact: true }).selectOption("sage");
    await page.waitForFunction(() => document.querySelector("select[id$='-grantType']")?.value === "password");
    await page.getByLabel("Client secret").fill("typed-in-the-browser");
    await page.getByLabel("Label").fill("Leads");
    await page.getByLabel("Data URL").fill("https://crm.example.com/v1/leads?rows=4");
    await page.mouse.move(0, 0);  // no hover colours
    await assertAccessible(page, "integration editor");
    await page.screenshot({ path: join(artifacts, "integrations-editor-1100x800.png") });
    await page.getByRole("button", { name: "Save" }).click();
    await page.getByRole("heading", { name: "New integration" }).waitFor({ state: "detached" });
    await card("Browser CRM").waitFor();
    assert.equal((await page.content()).includes("typed-in-the-browser"), false);

    await page.getByRole("button", { name: "Test Browser CRM" }).click();
    await card("Browser CRM").getByText("Connection verified — Leads: 4 sample rows, 40ms").waitFor();
    await page.getByRole("button", { name: "Fetch Browser CRM" }).click();
    await card("Browser CRM").getByText("Fetched and stored 4 record(s).").waitFor();
    await page.getByRole("button", { name: "Sync Browser CRM" }).click();
    await card("Browser CRM").getByText("Synced 4/4 records to the knowledge base.").waitFor();
    assert.equal(await card("Browser CRM").getByText("last synced never").count(), 0);
    await page.mouse.move(0, 0);
    await assertAccessible(page, "integrations with results");
    await page.screenshot({ path: join(artifacts, "integrations-results-1100x800.png") });

    // Editing shows the stored entry; its place and its secret are kept.
    await page.getByRole("button", { name: "Edit Browser CRM" }).click();
    await page.getByRole("heading", { name: "Edit integration" }).waitFor();
    assert.equal(await page.getByLabel("Name", { exact: true }).inputValue(), "Browser CRM");
    assert.equal(await page.getByLabel("Client secret").inputValue(), "");
    await page.getByLabel("Name", { exact: true }).fill("Browser CRM 2");
    await page.getByRole("button", { name: "Save" }).click();
    await card("Browser CRM 2").waitFor();
    const names = await page.locator("li h2").allTextContents();
    assert.deepEqual(names, ["Demo Shop API", "Browser CRM 2"]);
  });
  assert.deepEqual(errors, []);
});

test("reports: the list, the viewer and the export", async () => {
  await step("reports", async () => {
    await page.goto(`${services.entry}#/reports`);
    await card("Q3 Sales Report").waitFor();
    const titles = await page.locator("li h2").allTextContents();
    assert.deepEqual(titles, ["Weekly notes", "Q3 Sales Report", "Inventory check"]);
    await assertAccessible(page, "reports");
    await page.screenshot({ path: join(artifacts, "reports-1100x800.png") });

    await page.getByRole("button", { name: "View report Q3 Sales Report" }).click();
    const viewer = page.getByRole("dialog", { name: "Q3 Sales Report" });
    await viewer.getByRole("heading", { name: "Top regions" }).waitFor();
    assert.equal(await viewer.locator("table tbody tr").count(), 3);
    await assertAccessible(page, "report viewer");
    await page.screenshot({ path: join(artifacts, "reports-viewer-1100x800.png") });

    const exported = await downloadOf(() => viewer.getByRole("button", { name: "Markdown" }).click());
    assert.equal(exported.name, "q3-sales-report.md");
    assert.ok(exported.text.startsWith("# Q3 Sales Report\n\n_July - September 2026_\n\n"), exported.text);
    assert.ok(exported.text.includes("| East \\| West | 198 | 28400 |"), exported.text);
    assert.ok(exported.text.endsWith("## Recommended next steps\n- Reorder item A-17 this week.\n- Review pricing in the South region."));

    // A click beside the panel closes it.
    await page.mouse.click(10, 10);
    await viewer.waitFor({ state: "detached" });

    const older = await downloadOf(() =>
      page.getByRole("button", { name: "Download Markdown Inventory check" }).click(),
    );
    assert.deepEqual(older, {
      name: "inventory-check.md",
      text: "# Inventory check\n\nEleven items are below their reorder level.",
    });
  });
  assert.deepEqual(errors, []);
});

test("reports: hostile content renders inert and exports unchanged", async () => {
  const hostile = [
    "# Hostile",
    "<script>window.__pwned = 1</script>",
    '<img src="x" onerror="window.__pwned = 2">',
    "[click me](javascript:window.__pwned=3)",
    '<a href="javascript:window.__pwned=4">raw link</a>',
    "",
  ].join("\n");
  const large = `# Large\n\n${"A line of the large report, with **bold** text.\n".repeat(110000)}`;
  await sandboxControl(services, "reports", {
    email: "demo@tavrel.test",
    reports: [
      { title: "Hostile", report_json: hostile, created_at: "2026-11-02T10:00:00.000Z" },
      { title: "Large", report_json: large, created_at: "2026-11-01T10:00:00.000Z" },
    ],
  });
  await step("reports-hostile", async () => {
    await page.goto(`${services.entry}#/reports`);
    await page.getByRole("button", { name: "Refresh" }).click();
    await card("Hostile").waitFor();
    await page.getByRole("button", { name: "View report Hostile" }).click();
    const viewer = page.getByRole("dialog", { name: "Hostile" });
    await viewer.getByText("<script>window.__pwned = 1</script>").waitFor();
    const body = viewer.locator(".markdown");
    assert.equal(await body.locator("script, img, a[href^='javascript']").count(), 0);
    await viewer.getByText("click me").click();
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    const exported = await downloadOf(() => viewer.getByRole("button", { name: "Markdown" }).click());
    assert.deepEqual(exported, { name: "hostile.md", text: hostile });
    await page.screenshot({ path: join(artifacts, "reports-hostile-1100x800.png") });
    await viewer.getByRole("button", { name: "Close" }).click();

    await page.getByRole("button", { name: "View report Large" }).click();
    const largeViewer = page.getByRole("dialog", { name: "Large" });
    await largeViewer.locator(".markdown h1", { hasText: "Large" }).waitFor();
    const exportedLarge = await downloadOf(() => largeViewer.getByRole("button", { name: "Markdown" }).click());
    assert.equal(exportedLarge.name, "large.md");
    assert.equal(exportedLarge.text, large);
  });
  assert.deepEqual(errors, []);
});

test("every slice the core published matches the view's types", slicesMatchTheView);
