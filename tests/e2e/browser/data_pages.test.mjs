// The Data page in an ordinary browser: tavrel-agent --serve on a sandbox, driven through
// Chromium. The sources with their states, and a CSV dropped on the page reaching the chat's
// import-choice card. Screenshots are kept in tests/e2e/artifacts/browser.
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
} from "./services.mjs";

const artifacts = join(root, "tests/e2e/artifacts/browser");
const waitMs = 15000;

let services;
let browser;
let context;
let page;
const errors = [];

const control = (path, body) => sandboxControl(services, path, body);

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  services = await startServices(buildDir);
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1100, height: 800 }, ignoreHTTPSErrors: true });
  page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  page.on("pageerror", (error) => errors.push(error.message));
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
    await openData();
    await page.getByText("Loading live data sources...").waitFor();
    await page.screenshot({ path: join(artifacts, "data-loading-1100x800.png") });
    await page.getByText("No data sources yet. Start a chat and Tavrel will guide you through adding one.").waitFor();
    await page.screenshot({ path: join(artifacts, "data-empty-1100x800.png") });
    await assertAccessible(page, "the empty Data page");

    await page.getByRole("button", { name: "Refresh" }).click();
    await page.getByText("Returns policy.pdf").waitFor();
    await page.getByRole("tab", { name: /^Knowledge \(\d+\)$/ }).waitFor();
    assert.equal(await page.getByRole("tab", { name: "All (2)" }).getAttribute("aria-selected"), "true");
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
