// The view in the system's dark colour scheme: tavrel-agent --serve on a sandbox, driven through
// Chromium with the scheme emulated. The page follows the scheme live, and every sidebar page
// (and the sign-in page) passes the accessibility checks, colour contrast among them, in dark,
// as do the usage meter's levels and the chat's notice.
// Screenshots are kept in tests/e2e/artifacts/browser.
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

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  services = await startServices(buildDir);
  browser = await launchBrowser();
  context = await browser.newContext({
    viewport: { width: 1100, height: 800 },
    ignoreHTTPSErrors: true,
    colorScheme: "dark",
  });
  page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  page.on("pageerror", (error) => errors.push(error.message));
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
    await page.screenshot({ path: join(artifacts, `dark-${name}-failed.png`) }).catch(() => {});
    throw error;
  }
}

/** The relative luminance of a computed CSS colour ("rgb(r, g, b)"). */
function luminance(colour) {
  const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((c) => {
    const v = Number(c) / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

const pageColours = () =>
  page.evaluate(() => {
    const style = getComputedStyle(document.body);
    return { background: style.backgroundColor, text: style.color };
  });

/** Waits until the page on screen has drawn what it loaded (no "Loading ..." line left). */
async function settled() {
  await page.waitForFunction(() => {
    const main = document.querySelector("main");
    return main && main.innerText.trim() !== "" && !/Loading/.test(main.innerText);
  });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

test("the sign-in page passes the accessibility checks in dark", () =>
  step("sign-in", async () => {
    await page.goto(`${services.entry}#/auth`);
    await page.getByLabel("Email").waitFor();
    await page.screenshot({ path: join(artifacts, "dark-sign-in-1100x800.png") });
    await assertAccessible(page, "the sign-in page in dark");
  }));

test("the page's background and text follow the system's colour scheme, live", () =>
  step("switch", async () => {
    const dark = await pageColours();
    assert.ok(luminance(dark.background) < 0.05, `a dark background (${dark.background})`);
    assert.ok(luminance(dark.text) > 0.7, `a light text (${dark.text})`);

    await page.emulateMedia({ colorScheme: "light" });
    const light = await pageColours();
    assert.deepEqual(light, { background: "rgb(255, 255, 255)", text: "rgb(2, 8, 23)" });

    await page.emulateMedia({ colorScheme: "dark" });
    assert.deepEqual(await pageColours(), dark);
  }));

const sidebarPages = [
  { link: "New Chat", hash: "#/" },
  { link: "AI Feed", hash: "#/feed" },
  { link: "History", hash: "#/sessions" },
  { link: "Data", hash: "#/data" },
  { link: "Knowledge", hash: "#/knowledge" },
  { link: "Integrations", hash: "#/integrations" },
  { link: "Reports", hash: "#/reports" },
  { link: "Settings", hash: "#/settings" },
];

test("every sidebar page passes the accessibility checks in dark", () =>
  step("pages", async () => {
    await signInToChat(page, services);
    for (const { link, hash } of sidebarPages) {
      // A sidebar item names its page, then its unread count if any.
      await page.locator("nav a", { hasText: new RegExp(`^${link}`) }).click();
      await page.waitForFunction((expected) => window.location.hash === expected, hash);
      await settled();
      const name = hash.replace(/\W/g, "") || "chat";
      await page.screenshot({ path: join(artifacts, `dark-${name}-1100x800.png`) });
      await assertAccessible(page, `the ${link} page in dark`);
    }
    assert.deepEqual(errors, []);
  }));

test("every level of the usage meter and the chat's notice are readable in dark", () =>
  step("levels", async () => {
    // On the chat, whose reload asks for the usage from the meter alone (the Settings page asks too).
    await page.locator("nav a", { hasText: /^New Chat/ }).click();
    await page.waitForFunction(() => window.location.hash === "#/");
    for (const [level, percentage, throttled] of [
      ["warning", 75, false],
      ["critical", 92, false],
      ["exceeded", 100, true],
    ]) {
      // Every read of the usage answers this level until the next one, whichever window asks.
      const record = { tokensUsed: percentage * 1000, tokenLimit: 100000, percentage, throttled, accountType: "free" };
      await sandboxControl(services, "reset", {});
      await sandboxControl(services, "script", {
        path: "/api/ai/usage",
        method: "GET",
        responses: Array.from({ length: 5 }, () => ({ status: 200, body: record })),
      });
      await page.reload();
      await page.locator(`[role=group][data-level=${level}]`).waitFor();
      await page.screenshot({ path: join(artifacts, `dark-meter-${level}-1100x800.png`) });
      await assertAccessible(page, `the ${level} meter in dark`);
    }
    await page.evaluate(() => {
      window.location.hash = "#/c/no-such-conversation";
    });
    await page.locator(".chat-notice").waitFor();
    await assertAccessible(page, "the chat's notice in dark");
    assert.deepEqual(errors, []);
  }));

test("the pages' slices match the view's types", slicesMatchTheView);
