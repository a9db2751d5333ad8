// The account entry and the frame in an ordinary browser: tavrel-agent --serve on a sandbox,
// driven through Chromium. Screenshots of every page, wide and narrow, are kept in
// tests/e2e/artifacts/browser. Run: node --test tests/e2e/browser [--build <dir>] (TAVREL_BUILD_DIR).
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { assertAccessible, buildDir, demoPassword, launchBrowser, root, slicesMatchTheView, startServices, waitMs } from "./services.mjs";

const artifacts = join(root, "tests/e2e/artifacts/browser");
const wide = { width: 1100, height: 800 };
const narrow = { width: 375, height: 800 };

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

// A new tab in its own profile, let in by the web host's address.
async function openTab(route, viewport = wide) {
  const context = await browser.newContext({ viewport, ignoreHTTPSErrors: true });
  const page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${services.entry}#${route}`);
  return { page, errors, close: () => context.close() };
}

async function waitForRoute(page, route) {
  await page.waitForFunction((wanted) => window.location.hash === `#${wanted}`, route, { timeout: waitMs });
}

// Both sizes of the page as it is now.
async function shoot(page, name) {
  const size = page.viewportSize();
  for (const [label, viewport] of [["1100x800", wide], ["375x800", narrow]]) {
    await page.setViewportSize(viewport);
    await page.waitForTimeout(300); // the drawer and the meter settle after a change of layout
    await page.screenshot({ path: join(artifacts, `${name}-${label}.png`) });
  }
  await page.setViewportSize(size);
}

// Ticks the sandbox's check box and waits until the widget has reported its token; the
// intents sent after that reach the core after it.
async function passHumanCheck(page) {
  await page.locator("form [data-sandbox-recaptcha] input[type=checkbox]").check();
  await page.locator("form [data-sandbox-recaptcha][data-state=verified]").waitFor();
}

async function signOut(page) {
  await page.getByRole("button", { name: "Sign out" }).click();
  await waitForRoute(page, "/auth");
}

test("a guest opening the feed lands on sign-in", async () => {
  const tab = await openTab("/feed");
  await waitForRoute(tab.page, "/auth?next=%2Ffeed");
  await tab.page.getByRole("heading", { name: "Sign in" }).waitFor();
  await tab.page.getByText("Welcome back").waitFor();
  await tab.page.locator("[data-sandbox-recaptcha]").waitFor();
  await shoot(tab.page, "sign-in");
  await assertAccessible(tab.page, "sign-in");

  // Without the check nothing is sent.
  await tab.page.getByLabel("Email").fill("demo@tavrel.test");
  await tab.page.getByLabel("Password").fill("whatever-password");
  await tab.page.getByRole("button", { name: "Sign in", exact: true }).click();
  await tab.page.getByText("Please complete the CAPTCHA verification.").waitFor();

  // A refused sign-in puts a fresh check on screen, from the one script load of the page.
  await passHumanCheck(tab.page);
  await tab.page.getByRole("button", { name: "Sign in", exact: true }).click();
  await tab.page.getByText("Invalid credentials. Please check the email and password.").waitFor();
  await tab.page.locator("form [data-sandbox-recaptcha]:not([data-state])").waitFor();
  assert.equal(await tab.page.locator('script[src*="/recaptcha/api.js"]').count(), 1);

  // Signed in, the guest is back on the page they asked for.
  await tab.page.getByLabel("Password").fill(demoPassword);
  await passHumanCheck(tab.page);
  await tab.page.getByRole("button", { name: "Sign in", exact: true }).click();
  await waitForRoute(tab.page, "/feed");
  await tab.page.locator("#sidebar a[aria-current=page]", { hasText: "AI Feed" }).waitFor();
  await signOut(tab.page);
  assert.deepEqual(tab.errors, []);
  await tab.close();
});

test("signing up through the form reaches onboarding, then the chat with the sidebar", async () => {
  const tab = await openTab("/auth");
  const { page } = tab;
  await page.getByRole("button", { name: "Don't have an account? Sign up" }).click();
  await page.getByRole("heading", { name: "Create account" }).waitFor();
  await page.getByText("Create my account with Tavrel Agent").waitFor();
  await page.getByLabel("Name").fill("Form User");
  await page.getByLabel("Organisation / client").fill("Form Co");
  await page.getByLabel("Email").fill(`form-${Date.now()}@tavrel.test`);
  await page.getByLabel("Password").fill("form-password-1");
  await shoot(page, "create-account");
  await assertAccessible(page, "create-account");
  await passHumanCheck(page);
  await page.getByRole("button", { name: "Create account", exact: true }).click();

  await waitForRoute(page, "/onboarding");
  await page.getByRole("heading", { name: "What's your company name?" }).waitFor();
  const next = page.getByRole("button", { name: "Continue" });
  assert.equal(await next.isDisabled(), true);
  await page.getByPlaceholder("Acme Corp").fill("Form Co");
  await shoot(page, "onboarding-1");
  await assertAccessible(page, "onboarding step 1");
  await next.click();
  await page.getByRole("heading", { name: "Tell me what your company does" }).waitFor();
  // The focus moves once the new step has been drawn, a moment after its heading shows.
  await page.waitForFunction(
    () => document.activeElement?.getAttribute("aria-label") === "What your company does",
    null,
    { timeout: waitMs },
  );
  await assertAccessible(page, "onboarding step 2");
  await page.getByPlaceholder("We manufacture widgets and sell them online...").fill("We make forms.");
  await shoot(page, "onboarding-2");
  await page.getByRole("button", { name: "Get Started" }).click();

  await waitForRoute(page, "/");
  const sidebar = page.locator("#sidebar");
  await sidebar.locator("a[aria-current=page]", { hasText: "New Chat" }).waitFor();
  await page.getByRole("group", { name: /^AI usage \d+ percent$/ }).waitFor();
  await page.getByText(/^Build: /).waitFor();
  await shoot(page, "frame");
  await assertAccessible(page, "the frame on the chat");

  await sidebar.getByRole("link", { name: "AI Feed" }).click();
  await waitForRoute(page, "/feed");
  await sidebar.locator("a[aria-current=page]", { hasText: "AI Feed" }).waitFor();
  await assertAccessible(page, "the frame on the AI Feed");
  await signOut(page);
  await page.getByRole("heading", { name: "Sign in" }).waitFor();
  assert.deepEqual(tab.errors, []);
  await tab.close();
});

test("the registration conversation creates the account and signs in", async () => {
  const tab = await openTab("/register");
  const { page } = tab;
  await page.getByRole("heading", { name: "Verify you're human" }).waitFor();
  await shoot(page, "registration-check");
  await assertAccessible(page, "the registration check");
  // Once the check passed the conversation starts and the overlay goes.
  // click, not check: the box leaves the page once the check passes, before its state can be read
  await page.locator("[role=dialog] [data-sandbox-recaptcha] input[type=checkbox]").click();
  await page.getByRole("dialog").waitFor({ state: "detached" });
  await page.getByText("What's your name?").waitFor();

  const answer = page.getByLabel("Your answer");
  const email = `talk-${Date.now()}@tavrel.test`;
  for (const [text, next] of [
    ["Talk User", "What's the name of your organisation or client?"],
    ["Talk Co", "Which e-mail address should your account use?"],
    [email, "choose a password"],
  ]) {
    await answer.fill(text);
    await answer.press("Enter");
    await page.getByText(next).waitFor();
  }
  assert.equal(await answer.getAttribute("type"), "password");
  assert.equal(await answer.getAttribute("placeholder"), "Password (at least 8 characters)");
  await shoot(page, "registration-conversation");
  await assertAccessible(page, "the registration conversation");
  await answer.fill("a-password-of-20-chr");
  await page.getByRole("button", { name: "Send" }).click();
  await page.getByText("••••••••••••", { exact: true }).waitFor();
  await page.getByText("Account ready for Talk Co").waitFor();
  await page.getByText(`Signing you in as ${email}… If nothing happens,`).waitFor();
  await page.screenshot({ path: join(artifacts, "registration-ready-1100x800.png") });
  await waitForRoute(page, "/");
  await page.locator("#sidebar").getByRole("link", { name: "New Chat" }).waitFor();
  await signOut(page);
  assert.deepEqual(tab.errors, []);
  await tab.close();
});

test("a narrow window shows the header and the drawer", async () => {
  const tab = await openTab("/auth", narrow);
  const { page } = tab;
  await page.getByLabel("Email").fill("demo@tavrel.test");
  await page.getByLabel("Password").fill(demoPassword);
  await passHumanCheck(page);
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
  await waitForRoute(page, "/");

  const menu = page.getByRole("button", { name: "Open navigation" });
  await menu.waitFor();
  // The bell leads to the feed; its name counts the unread insights once the watcher has polled.
  const bell = page.getByRole("banner").locator("a[href='#/feed']");
  await bell.waitFor();
  assert.match(await bell.getAttribute("aria-label"), /^(AI Feed|\d+ unread insights)$/);
  await page.getByRole("banner").locator("a[target=_blank]").waitFor();
  assert.equal(await page.locator("#sidebar").isVisible(), false);
  await page.screenshot({ path: join(artifacts, "narrow-header-375x800.png") });
  await assertAccessible(page, "the narrow header");

  await menu.click();
  const close = page.getByRole("button", { name: "Close navigation" });
  await close.waitFor();
  await page.waitForFunction(() => document.getElementById("sidebar").getBoundingClientRect().left >= 0);
  const drawer = await page.locator("#sidebar").boundingBox();
  assert.ok(drawer && drawer.x >= 0 && drawer.width <= 375 * 0.85 + 1, JSON.stringify(drawer));
  await page.screenshot({ path: join(artifacts, "narrow-drawer-375x800.png") });
  await assertAccessible(page, "the open drawer");
  // Tab from the drawer's last control comes back to its first.
  await page.getByRole("button", { name: "Sign out" }).focus();
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Close navigation");

  // A move closes the drawer.
  await page.locator("#sidebar").getByRole("link", { name: "History" }).click();
  await waitForRoute(page, "/sessions");
  await page.locator("#sidebar").waitFor({ state: "hidden" });

  await menu.click();
  await signOut(page);
  assert.deepEqual(tab.errors, []);
  await tab.close();
});

test("every slice the core published matches the view's types", slicesMatchTheView);
