// Web host mode in an ordinary browser: who gets in, and the human check with the sandbox's
// stand-in reCAPTCHA. Run: node --test tests/e2e/browser (TAVREL_BUILD_DIR).
import assert from "node:assert/strict";
import { request } from "node:http";
import { after, before, test } from "node:test";
import {
  buildDir,
  launchBrowser,
  root,
  sandboxControl,
  signIn,
  signInToChat,
  signOut,
  slicesMatchTheView,
  startServices,
  waitMs,
} from "./services.mjs";


let services;
let browser;
let entry; // the printed address, split into its parts

before(async () => {
  services = await startServices(buildDir);
  entry = new URL(services.entry);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await services?.close();
});

// `trustNothing`: a newcomer's browser, told to accept no certificate it does not know.
async function newTab({ trustNothing = false } = {}) {
  const context = await browser.newContext(trustNothing ? {} : { ignoreHTTPSErrors: true });
  const page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  return { page, errors, close: () => context.close() };
}

// The web host's core holds one session for all its tabs: a test that signed in signs out at its
// end, failed or not, so that the next one starts signed out.
async function signedOut(tab) {
  await signOut(tab.page).catch(() => {});
  await tab.close();
}

// One plain HTTP exchange with the web host, headers exactly as given.
function get(path, headers) {
  return new Promise((done, fail) => {
    const sent = request({ host: "127.0.0.1", port: entry.port, path, headers, setHost: false }, (answer) => {
      answer.resume();
      answer.on("end", () => done(answer));
    });
    sent.on("error", fail);
    sent.end();
  });
}

test("the page loads only through the printed address", async () => {
  const tab = await newTab();
  const { page } = tab;
  const wrongToken = "0".repeat(entry.searchParams.get("token").length);
  for (const address of [`${entry.origin}/`, `${entry.origin}/?token=${wrongToken}`]) {
    const refused = await page.goto(address);
    assert.equal(refused.status(), 403, address);
    assert.equal(await page.locator("#root").count(), 0, address);
  }
  const granted = await page.goto(services.entry);
  assert.equal(granted.status(), 200);
  assert.equal(new URL(page.url()).search, "", "the token stays out of the address bar");
  await page.getByRole("heading", { name: "Sign in" }).waitFor();
  assert.deepEqual(tab.errors, []);
  await tab.close();
});

test("a foreign Host or a cross-site Origin is refused even with the token or cookie", async () => {
  const host = `127.0.0.1:${entry.port}`;
  const withToken = `/${entry.search}`;
  const granted = await get(withToken, { Host: host });
  assert.equal(granted.statusCode, 303);
  const cookie = granted.headers["set-cookie"][0].split(";")[0];

  for (const [name, path, headers, status] of [
    ["the cookie", "/", { Host: host, Cookie: cookie }, 200],
    ["the cookie from its own page", "/", { Host: host, Cookie: cookie, Origin: `http://${host}` }, 200],
    ["the token under a rebound name", withToken, { Host: `tavrel.evil.test:${entry.port}` }, 403],
    ["the cookie under a rebound name", "/", { Host: `tavrel.evil.test:${entry.port}`, Cookie: cookie }, 403],
    ["the token from another site", withToken, { Host: host, Origin: "https://evil.test" }, 403],
    ["the cookie from another site", "/", { Host: host, Cookie: cookie, Origin: "https://evil.test" }, 403],
    ["the cookie from another local port", "/", { Host: host, Cookie: cookie, Origin: "http://127.0.0.1:1" }, 403],
  ]) {
    const answer = await get(path, headers);
    assert.equal(answer.statusCode, status, name);
  }
});

test("the human check: one script load, the overlay, a passing and an expiring token", async () => {
  const tab = await newTab();
  const { page } = tab;
  let scriptLoads = 0;
  page.on("request", (sent) => {
    if (new URL(sent.url()).pathname === "/recaptcha/api.js") scriptLoads += 1;
  });
  await page.goto(services.entry);
  const signInBox = page.locator("form [data-sandbox-recaptcha]");
  await signInBox.waitFor();

  // The registration conversation starts behind the overlay, which the stand-in token lifts.
  await page.evaluate(() => (window.location.hash = "#/register"));
  await page.getByRole("heading", { name: "Verify you're human" }).waitFor();
  // click, not check: the box leaves the page once the check passes, before its state can be read
  await page.locator("[role=dialog] [data-sandbox-recaptcha] input[type=checkbox]").click();
  await page.getByRole("dialog").waitFor({ state: "detached" });
  await page.getByText("What's your name?").waitFor();

  // Back on sign-in a third widget; the token it gets expires, and the form asks again.
  await page.evaluate(() => (window.location.hash = "#/auth"));
  await page.getByLabel("Email").fill("demo@tavrel.test");
  await page.getByLabel("Password").fill("whatever-password");
  const control = await page.request.post(`${services.sandboxUrl}/__sandbox/recaptcha`, { data: { next: "expire" } });
  assert.equal(control.status(), 200);
  await signInBox.locator("input[type=checkbox]").check();
  await page.locator("form [data-sandbox-recaptcha][data-state=verified]").waitFor();
  await page.locator("form [data-sandbox-recaptcha][data-state=expired]").waitFor();
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
  await page.getByText("Please complete the CAPTCHA verification.").waitFor();

  assert.equal(scriptLoads, 1);
  assert.deepEqual(tab.errors, []);
  await tab.close();
});

test("a newcomer's browser, trusting nothing, signs in with the demo account and chats", async (t) => {
  const tab = await newTab({ trustNothing: true });
  t.after(() => signedOut(tab));
  const { page } = tab;
  const sandboxCalls = [];
  page.on("request", (sent) => {
    if (new URL(sent.url()).origin === new URL(services.sandboxUrl).origin) sandboxCalls.push(sent.url());
  });
  await signInToChat(page, services);
  const box = page.getByLabel("Message", { exact: true });
  await box.fill("How many orders did we have last month?");
  await box.press("Enter");
  // The finished answer; the streaming bubble may still be drawn beside it for a frame.
  await page.locator(".conversation-list > .message-row.assistant .markdown:not(.streaming)").waitFor();
  await page.getByRole("button", { name: "Send" }).waitFor();
  assert.deepEqual(sandboxCalls, [], "the core carries every service call");
  assert.deepEqual(tab.errors, []);
});

test("an account with a 1,000-message conversation: the page stays answered while the large state goes out", async (t) => {
  const { id: long } = await sandboxControl(services, "conversation", {
    email: "demo@tavrel.test",
    name: "A thousand messages",
    exchanges: 500,
  });
  const { id: short } = await sandboxControl(services, "conversation", {
    email: "demo@tavrel.test",
    name: "One more",
    exchanges: 1,
  });
  const tab = await newTab();
  t.after(() => signedOut(tab));
  const { page } = tab;
  await signIn(page, services);
  await page.evaluate((id) => (window.location.hash = `#/c/${id}`), long);
  await page.getByText("Answer 500:", { exact: false }).waitFor();
  // While the long conversation is drawn, the other one opens and a question is answered in it.
  await page.evaluate((id) => (window.location.hash = `#/c/${id}`), short);
  await page.getByText("Question 1", { exact: true }).waitFor();
  // click, not check: the box leaves the page once the check passes, before its state can be read
  await page.locator(".composer-check [data-sandbox-recaptcha] input[type=checkbox]").click();
  await page.locator(".composer-check").waitFor({ state: "detached" });
  const box = page.getByLabel("Message", { exact: true });
  await box.fill("How many orders did we have last month?");
  await box.press("Enter");
  await page.waitForFunction(
    () => document.querySelectorAll(".conversation-list > .message-row.assistant .markdown").length >= 2,
  );
  await page.getByRole("button", { name: "Send" }).waitFor();
  await page.evaluate((id) => (window.location.hash = `#/c/${id}`), long);
  await page.getByText("Answer 500:", { exact: false }).waitFor();
  assert.deepEqual(tab.errors, []);
});

test("several tabs attach files at once and each keeps its own", async (t) => {
  const tab = await newTab();
  t.after(() => signedOut(tab));
  await signIn(tab.page, services);
  const pages = [tab.page];
  for (let count = 1; count < 6; count += 1) {
    const page = await tab.page.context().newPage();
    page.setDefaultTimeout(waitMs);
    page.on("pageerror", (error) => tab.errors.push(error.message));
    await page.goto(`${entry.origin}/#/`);
    pages.push(page);
  }
  for (const page of pages) await page.getByRole("button", { name: "Attach files" }).waitFor();
  const choosers = await Promise.all(
    pages.map(async (page) => {
      const [chooser] = await Promise.all([
        page.waitForEvent("filechooser"),
        page.getByRole("button", { name: "Attach files" }).click(),
      ]);
      return chooser;
    }),
  );
  await Promise.all(
    choosers.map((chooser, index) =>
      chooser.setFiles({ name: `tab-${index}.csv`, mimeType: "text/csv", buffer: Buffer.from(`id\n${index}\n`) }),
    ),
  );
  for (const [index, page] of pages.entries()) {
    await page.locator(".staged-chip", { hasText: `tab-${index}.csv` }).waitFor();
    assert.equal(await page.locator(".staged-chip").count(), 1, `tab ${index} holds its own file only`);
  }
  assert.deepEqual(tab.errors, []);
});

test("every slice the core published matches the view's types", slicesMatchTheView);
