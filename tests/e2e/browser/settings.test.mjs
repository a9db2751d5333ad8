// The settings page in an ordinary browser: every section on screen, each saved on its own, the
// status message, and a failure in each. Screenshots in tests/e2e/artifacts/browser.
// Run: node --test tests/e2e/browser (TAVREL_BUILD_DIR).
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
  signOut,
  slicesMatchTheView,
  startServices,
  waitMs,
} from "./services.mjs";

const artifacts = join(root, "tests/e2e/artifacts/browser");

let services;
let browser;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  services = await startServices(buildDir);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await services?.close();
});

async function openSettings() {
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 }, ignoreHTTPSErrors: true });
  const page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await signIn(page, services);
  await page.goto(`${services.entry}#/settings`);
  await page.getByRole("heading", { name: "Settings", level: 1 }).waitFor();
  await page.getByRole("heading", { name: "Agent action log" }).waitFor();
  return { page, errors, close: () => context.close() };
}

// The next answers of a path are scripted.
function fail(path, method, error, status = 500, body = { error }) {
  return sandboxControl(services, "script", { path, method, responses: [{ status, body }] });
}

async function statusSays(page, text) {
  await page.getByRole("status").filter({ hasText: text }).first().waitFor();
}

async function shoot(page, name) {
  await page.screenshot({ path: join(artifacts, `settings-${name}-1100x800.png`), fullPage: true });
}

test("every section shows in its order, and each saves on its own", async () => {
  const tab = await openSettings();
  const { page } = tab;
  try {
    const headings = await page.locator("main h2, .page h2").allTextContents();
    assert.deepEqual(headings, [
      "Profile",
      "Plan & billing",
      "Workspace",
      "Notifications",
      "Agent & AI Feed",
      "Agent & knowledge keys",
      "Diagnostics",
      "Agent action log",
    ]);
    await page.getByText("Free Plan").waitFor();
    await page.getByRole("link", { name: "Upgrade plan" }).waitFor();
    await page.getByText("Knowledge dataset").waitFor();
    await shoot(page, "page");
    await assertAccessible(page, "settings");

    await page.getByLabel("Display name").fill("Demo Person");
    await page.getByRole("button", { name: "Save profile" }).click();
    await statusSays(page, "Profile updated.");

    await page.getByLabel("Workspace name").fill("Demo Workspace Renamed");
    await page.getByRole("button", { name: "Save workspace" }).click();
    await statusSays(page, "Workspace updated.");

    await page.getByLabel("What does your business do?").fill("We sell tea online.");
    await page.getByRole("button", { name: "Save business context" }).click();
    await statusSays(page, "Business context saved. Tavrel will use it to tailor analysis and suggestions.");

    await page.getByRole("switch", { name: /Desktop notifications/ }).uncheck();
    await statusSays(page, "Notification preferences saved.");
    await page.getByRole("switch", { name: /Proactive insights and alerts/ }).uncheck();
    await statusSays(page, "Notification preferences saved.");
    assert.equal(await page.getByLabel("Email enabled").isDisabled(), true);
    assert.equal(await page.getByRole("button", { name: "Send digest now" }).isDisabled(), true);
    await page.getByRole("switch", { name: /Proactive insights and alerts/ }).check();
    await statusSays(page, "Notification preferences saved.");

    await page.getByLabel("Maximum investigation steps").fill("20");
    await page.getByRole("button", { name: "Save agent settings" }).click();
    await statusSays(page, "Agent and AI Feed settings saved.");
    await page.waitForFunction(() => document.querySelector("input[type=number]")?.value === "12");

    await page.getByRole("button", { name: "Test API connection" }).click();
    await statusSays(page, "API reachable and authenticated. Chat, integrations and reports can use it.");

    await page.getByRole("button", { name: "Find my chat" }).click();
    await statusSays(page, "Linked Sandbox chat. Click Save notification settings to keep it.");
    await page.waitForFunction(() => document.querySelector("input[aria-label='Telegram chat ID']")?.value === "424242");
    await page.getByRole("button", { name: "Send test message" }).click();
    await statusSays(page, "Test telegram notification sent.");
    await page.getByRole("button", { name: "Refresh" }).click();
    await page.getByText("notification test · telegram").waitFor();
    await shoot(page, "saved");

    // What was saved is what the page reads again.
    await page.getByRole("button", { name: "Reload" }).click();
    await page.getByRole("heading", { name: "Agent action log" }).waitFor();
    assert.equal(await page.getByLabel("Display name").inputValue(), "Demo Person");
    assert.equal(await page.getByLabel("Workspace name").inputValue(), "Demo Workspace Renamed");
    assert.equal(await page.getByLabel("Maximum investigation steps").inputValue(), "12");
    assert.equal(await page.getByLabel("Telegram chat ID").inputValue(), "424242");
    assert.deepEqual(tab.errors, []);
  } catch (error) {
    await shoot(page, "failed").catch(() => {});
    throw error;
  } finally {
    await signOut(page).catch(() => {});
    await tab.close();
  }
});

test("a failure in each section shows in the status message and keeps the edits", async () => {
  const tab = await openSettings();
  const { page } = tab;
  try {
    await fail("/v1/account/name", "PATCH", "", 503, { message: "Account service busy", code: 503, type: "general_unknown" });
    await page.getByLabel("Display name").fill("Not Saved");
    await page.getByRole("button", { name: "Save profile" }).click();
    await statusSays(page, "Account service busy");
    assert.equal(await page.getByLabel("Display name").inputValue(), "Not Saved");

    await fail("/api/settings", "POST", "Settings store is read-only");
    await page.getByRole("button", { name: "Save business context" }).click();
    await statusSays(page, "Settings store is read-only");

    await fail("/api/settings", "POST", "Preferences refused");
    await page.getByRole("switch", { name: /Desktop notifications/ }).click();
    await statusSays(page, "Preferences refused");

    await fail("/api/settings", "POST", "", 500, {});
    await page.getByRole("button", { name: "Save agent settings" }).click();
    await statusSays(page, "Request failed (500)");

    await fail("/api/ai/chat/conversations", "GET", "Not found", 404);
    await page.getByRole("button", { name: "Test API connection" }).click();
    await page.getByText("404: Not found").waitFor();

    await sandboxControl(services, "notifications", { webhook: true });
    await page.getByRole("button", { name: "Find my chat" }).click();
    await statusSays(page, "This bot is currently connected to another integration. Use it for Tavrel notifications to continue.");
    await shoot(page, "webhook-conflict");
    await assertAccessible(page, "settings with the webhook conflict");
    await page.getByRole("button", { name: "Use this bot for Tavrel notifications" }).click();
    await statusSays(page, "Linked Sandbox chat. Click Save notification settings to keep it.");
    assert.equal(await page.getByRole("button", { name: "Use this bot for Tavrel notifications" }).count(), 0);

    await fail("/api/notifications/digest", "POST", "Digest service down");
    await page.getByRole("button", { name: "Send digest now" }).click();
    await statusSays(page, "Digest service down");

    await fail("/api/agent/audit", "GET", "Audit log offline");
    await page.getByRole("button", { name: "Refresh" }).click();
    await statusSays(page, "Audit log offline");
    await shoot(page, "failures");
    assert.deepEqual(tab.errors, []);
  } catch (error) {
    await shoot(page, "failures-failed").catch(() => {});
    throw error;
  } finally {
    await sandboxControl(services, "notifications", { webhook: false }).catch(() => {});
    await signOut(page).catch(() => {});
    await tab.close();
  }
});

test("every slice the core published matches the view's types", slicesMatchTheView);
