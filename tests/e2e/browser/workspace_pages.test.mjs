// The Data and Knowledge pages in an ordinary browser: tavrel-agent --serve on a sandbox, driven
// through Chromium. The sources with their states, a CSV dropped on the Data page reaching the
// chat's import-choice card, and a knowledge document deleted. Screenshots are kept in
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
  signInToChat,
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
    // The demo workspace holds an integration: this first look is at a workspace without one
    // (the user's and the organisation's reads of the configuration).
    await control("script", {
      path: "/api/settings",
      method: "GET",
      responses: [
        { status: 200, body: { documents: [] } },
        { status: 200, body: { documents: [] } },
      ],
    });
    await openData();
    await page.getByText("Loading live data sources...").waitFor();
    await page.screenshot({ path: join(artifacts, "data-loading-1100x800.png") });
    await page.getByText("No data sources yet. Start a chat and Tavrel will guide you through adding one.").waitFor();
    await page.screenshot({ path: join(artifacts, "data-empty-1100x800.png") });
    await assertAccessible(page, "the empty Data page");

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
