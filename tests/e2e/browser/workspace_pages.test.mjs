// The Data and Knowledge pages in an ordinary browser: tavrel-agent --serve on a sandbox, driven
// through Chromium. The sources with their states, a failed load, a CSV dropped on the Data page
// reaching the chat's import-choice card, a knowledge document deleted, and the Knowledge page's
// loading, empty and failure states. Screenshots are kept in tests/e2e/artifacts/browser.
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
const dialogs = [];

const control = (path, body) => sandboxControl(services, path, body);

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  services = await startServices(buildDir);
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1100, height: 800 }, ignoreHTTPSErrors: true });
  page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    void dialog.accept();
  });
  await signInToChat(page, services);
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
    await page.screenshot({ path: join(artifacts, `data-${name}-failed.png`) }).catch(() => {});
    throw error;
  }
}

async function openData() {
  await page.getByRole("link", { name: "Data", exact: true }).click();
  await page.waitForFunction(() => window.location.hash === "#/data");
}

test("the Data page lists the workspace's sources with their tabs, counters and states", () =>
  step("loaded", async () => {
    await control("script", {
      path: "/api/agent/knowledge",
      method: "POST",
      responses: [{ status: 200, delayMs: 1200, body: { data: [] } }],
    });
    // The demo workspace holds an integration: this first look is at a workspace without one.
    // The page reads the configuration twice (the user's and the organisation's), and other reads
    // of the settings (the insight watcher's preferences) may come between: enough empty answers
    // for all of them, cleared once the empty page is shown.
    await control("script", {
      path: "/api/settings",
      method: "GET",
      responses: Array.from({ length: 6 }, () => ({ status: 200, body: { documents: [] } })),
    });
    await openData();
    await page.getByText("Loading live data sources...").waitFor();
    await page.screenshot({ path: join(artifacts, "data-loading-1100x800.png") });
    await page.getByText("No data sources yet. Start a chat and Tavrel will guide you through adding one.").waitFor();
    await page.screenshot({ path: join(artifacts, "data-empty-1100x800.png") });
    await assertAccessible(page, "the empty Data page");

    await control("reset", {});
    await page.getByRole("button", { name: "Refresh" }).click();
    await page.getByText("Returns policy.pdf").waitFor();
    await page.getByRole("tab", { name: /^Knowledge \(\d+\)$/ }).waitFor();
    assert.equal(await page.getByRole("tab", { name: /^All \(\d+\)$/ }).getAttribute("aria-selected"), "true");
    await page.screenshot({ path: join(artifacts, "data-loaded-1100x800.png") });
    await assertAccessible(page, "the Data page");

    await page.getByLabel("Search sources").fill("nothing like it");
    await page.getByText("No sources match this view.").waitFor();
    await page.getByLabel("Search sources").fill("");
  }));

test("a Data page load that fails shows the failure in red and keeps the rows", () =>
  step("failure", async () => {
    // The membership cannot be read: the list would otherwise read as a workspace without one.
    await control("script", {
      path: services.documentsPath("user_organisations"),
      method: "GET",
      responses: [
        { status: 503, body: { message: "The database is being upgraded", code: 503, type: "general_server_error" } },
      ],
    });
    await page.getByRole("button", { name: "Refresh" }).click();
    await page.getByRole("alert").getByText("The database is being upgraded").waitFor();
    await page.getByText("Returns policy.pdf").waitFor();
    assert.equal(await page.getByText("Loading live data sources...").count(), 0);
    await page.screenshot({ path: join(artifacts, "data-failure-1100x800.png") });
    await assertAccessible(page, "the Data page's failure");
  }));

test("a CSV dropped on the Data page reaches the chat's import-choice card", () =>
  step("drop", async () => {
    const zone = page.getByRole("group", { name: "Discuss a new data source with Tavrel" });
    const transfer = await page.evaluateHandle(() => {
      const data = new DataTransfer();
      data.items.add(new File(["region,amount\nNorth,12\nSouth,7\n"], "regions.csv", { type: "text/csv" }));
      return data;
    });
    await zone.dispatchEvent("dragover", { dataTransfer: transfer });
    await zone.dispatchEvent("drop", { dataTransfer: transfer });
    await page.waitForFunction(() => window.location.hash.startsWith("#/"));
    const card = page.locator(".import-card");
    await card.waitFor();
    assert.match(await card.textContent(), /regions\.csv/);
    await page.screenshot({ path: join(artifacts, "data-handed-to-chat-1100x800.png") });
    assert.deepEqual(errors, []);
  }));

test("the Knowledge page lists a dataset's documents and deletes one after the question", () =>
  step("knowledge", async () => {
    await page.getByRole("link", { name: "Knowledge", exact: true }).click();
    await page.waitForFunction(() => window.location.hash === "#/knowledge");
    await page.getByRole("heading", { name: "Knowledge" }).waitFor();
    await page.getByText("Returns policy.pdf").waitFor();
    await page.getByText("2 documents in this knowledge base").waitFor();
    assert.equal(await page.getByRole("button", { name: /Demo knowledge base/ }).getAttribute("aria-pressed"), "true");
    await page.getByLabel("Show uploads to “Demo knowledge base” in the AI Feed").waitFor();
    await page.screenshot({ path: join(artifacts, "knowledge-loaded-1100x800.png") });
    await assertAccessible(page, "the Knowledge page");

    await page.getByRole("button", { name: "Delete Support playbook.docx" }).click();
    await page.getByText("Support playbook.docx").waitFor({ state: "detached" });
    assert.equal(dialogs.at(-1), "Delete “Support playbook.docx” from this knowledge base? This cannot be undone.");
    await page.getByText("1 document in this knowledge base").waitFor();

    await page.getByLabel("Search knowledge documents").fill("nothing like it");
    await page.getByText("No documents match your search.").waitFor();
    await page.screenshot({ path: join(artifacts, "knowledge-no-match-1100x800.png") });
    assert.deepEqual(errors, []);
  }));

// Each state of the Knowledge page, in turn from the page as the test before left it: what the
// sandbox is scripted to answer, whether the state starts with "Refresh", and what it shows.
const knowledgeStates = [
  {
    state: "loading",
    scripts: () => [
      {
        path: services.documentsPath("llm_user_settings"),
        method: "GET",
        responses: [{ status: 200, delayMs: 1500, body: { total: 0, documents: [] } }],
      },
    ],
    refresh: true,
    shows: ["Loading knowledge..."],
  },
  { state: "empty", scripts: () => [], refresh: false, shows: ["No knowledge base configured yet."], noDataset: true },
  {
    state: "lookup-failure",
    scripts: () => [
      {
        path: services.documentsPath("llm_user_settings"),
        method: "GET",
        responses: [{ status: 503, body: { message: "Server Error", code: 503, type: "general_server_error" } }],
      },
    ],
    refresh: true,
    shows: [],
    alert: "Server Error",
    hides: ["No knowledge base configured yet."],
  },
  {
    state: "no-documents",
    scripts: () => [{ path: "/api/agent/knowledge", method: "POST", responses: [{ status: 200, body: { data: [] } }] }],
    refresh: true,
    shows: ["No documents in this knowledge base yet.", "0 documents in this knowledge base"],
    dataset: true,
  },
  {
    state: "failure",
    scripts: () => [
      {
        path: "/api/agent/knowledge",
        method: "POST",
        responses: [{ status: 503, body: { error: "The knowledge service is down" } }],
      },
    ],
    refresh: true,
    shows: ["No documents in this knowledge base yet."],
    alert: "The knowledge service is down",
    dataset: true,
  },
];

test("the Knowledge page's loading, empty and failure states say so", async () => {
  await page.getByLabel("Search knowledge documents").fill("");
  for (const { state, scripts, refresh, shows, hides = [], noDataset, dataset, alert } of knowledgeStates)
    await step(`knowledge-${state}`, async () => {
      for (const script of scripts()) await control("script", script);
      if (refresh) await page.getByRole("button", { name: "Refresh" }).click();
      for (const text of shows) await page.getByText(text).first().waitFor();
      if (alert) await page.getByRole("alert").getByText(alert).waitFor();
      for (const text of hides) assert.equal(await page.getByText(text).count(), 0, `${state}: no "${text}"`);
      if (noDataset) {
        const link = page.getByRole("link", { name: "Set one up in the portal" });
        assert.match(await link.getAttribute("href"), /\/ai-settings$/);
        assert.equal(await page.getByRole("checkbox").count(), 0, "no feed check box without a dataset");
      }
      if (dataset) await page.getByRole("button", { name: /Demo knowledge base/ }).waitFor();
      await page.screenshot({ path: join(artifacts, `knowledge-${state}-1100x800.png`) });
      if (state !== "loading") await assertAccessible(page, `the Knowledge page, ${state}`);
    });
  assert.deepEqual(errors, []);
});

test("every slice the core published matches the view's types", slicesMatchTheView);
