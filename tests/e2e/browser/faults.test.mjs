// The service's faults, page by page, in an ordinary browser: tavrel-agent --serve on a sandbox,
// driven through Chromium with one signed-in page. Each fault the sandbox makes is put on the
// request a page loads from; the page tells it in its own warning, keeps what it showed, and
// shows its data again once the fault is gone, without a reload. Then the sandbox is killed and
// started again on the same data. Throughout, the question typed in the chat and the file staged
// beside it stay.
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
  slicesMatchTheView,
  startServices,
  waitMs,
} from "./services.mjs";

const artifacts = join(root, "tests/e2e/artifacts/browser");
const draft = "Which region grew fastest last quarter?";
const stagedFile = "orders.csv";
const unreachable = "Cannot reach the Tavrel API. Check your connection or the API CORS allowlist.";
const accountUnreachable = "Cannot reach the account service. Check your connection.";

let services;
let browser;
let page;
const errors = [];

const control = (path, body) => sandboxControl(services, path, body);

// What the service client tells for each fault (the service's own `error`, else the status), and
// what the conversation endpoints tell (their operation and the status; 0 when no whole answer came).
const apiText = (fault) => fault.error ?? (fault.status ? `Request failed (${fault.status})` : unreachable);
const conversationsText = (fault) => `Failed to load conversations (${fault.status})`;

// Each page: its route and sidebar entry, the request its list comes from, an item its loaded
// list shows, its warning for a fault, whether a failed load keeps the list shown (a failed
// listing of a knowledge base's documents shows its error above an empty list), and its warning
// when the whole sandbox is gone, if its first step is another service's.
const pages = [
  { route: "/feed", link: "AI Feed", request: { path: "/api/ai/insights", method: "GET" }, shown: "Refunds doubled in the last week", told: apiText },
  { route: "/sessions", link: "History", request: { path: "/api/ai/chat/conversations", method: "GET" }, shown: "Churn among annual plans", told: conversationsText },
  { route: "/integrations", link: "Integrations", request: { path: "/api/settings", method: "GET" }, shown: "Demo Shop API", told: apiText, down: accountUnreachable },
  { route: "/knowledge", link: "Knowledge", request: { path: "/api/agent/knowledge", method: "POST" }, shown: "Returns policy.pdf", told: apiText, keepsList: false,
    // Its datasets come after the account, whose failed lookup reads as no one signed in.
    downTodo: "an account service that cannot be reached shows as no knowledge base",
    nothing: "No knowledge base configured yet." },
  { route: "/reports", link: "Reports", request: { path: "/api/reports", method: "GET" }, shown: "Weekly notes", told: apiText },
];

// Each fault: the sandbox's answers to the page's request, what they say (`status`, the body's
// `error`), and how many times the client asks (a refused credential is renewed once, nothing
// else is retried). A fault without a status is not told: the page waits for its answer.
const faults = [
  {
    name: "a 401 storm",
    responses: Array.from({ length: 4 }, () => ({ status: 401, body: { error: "Unauthorized", code: "unauthorized" } })),
    status: 401,
    error: "Unauthorized",
    asked: 2,
  },
  {
    name: "a rate limit",
    responses: [{ status: 429, headers: { "Retry-After": "60" }, body: { error: "Too many requests. Try again in a minute.", code: "rate_limited" } }],
    status: 429,
    error: "Too many requests. Try again in a minute.",
    asked: 1,
  },
  { name: "a server error", responses: [{ status: 500, body: { error: "Internal error", code: "internal" } }], status: 500, error: "Internal error", asked: 1 },
  { name: "an error page that is not JSON", responses: [{ status: 502, bodyText: "<html><body>Bad gateway</body></html>" }], status: 502, asked: 1 },
  {
    name: "a body cut mid-way",
    responses: [{ status: 200, body: { data: [{ id: "x".repeat(400) }], documents: [] }, cutAfterBytes: 40 }],
    status: 0,
    asked: 1,
  },
  { name: "a slow answer", responses: [{ passThrough: true, delayMs: 1500 }], asked: 1 },
];

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  services = await startServices(buildDir);
  browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 }, ignoreHTTPSErrors: true });
  page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  page.on("pageerror", (error) => errors.push(error.message));
  await signInToChat(page, services);
  const [chooser] = await Promise.all([
    page.waitForEvent("filechooser"),
    page.getByRole("button", { name: "Attach files" }).click(),
  ]);
  await chooser.setFiles({ name: stagedFile, mimeType: "text/csv", buffer: Buffer.from("id,region,total\n1,North,20\n") });
  await page.locator(".staged-chip", { hasText: stagedFile }).waitFor();
  await page.getByRole("textbox", { name: "Message" }).fill(draft);
});

after(async () => {
  await browser?.close();
  await services?.close();
});

/** Moves to a page through its sidebar entry (the feed's carries its unread count), as a user does. */
async function open(link) {
  const navigation = page.getByRole("navigation");
  await navigation.getByRole("link", { name: new RegExp(`^${link}\\b`) }).click();
  await navigation.locator("a[aria-current=page]", { hasText: link }).waitFor();
}

/** How many requests of `path` the sandbox received since its last reset. */
async function requestsOf({ path }) {
  return (await control(`requests?path=${encodeURIComponent(path)}`)).count;
}

/**
 * Presses the page's Refresh and waits until the sandbox has had `asked` requests of the page's
 * (since its reset) and the page's load has ended.
 */
async function refresh(request, asked = 1) {
  await page.locator("main").getByRole("button", { name: "Refresh", exact: true }).click();
  const bound = Date.now() + waitMs;
  while ((await requestsOf(request)) < asked)
    if (Date.now() > bound) throw new Error(`${request.path}: fewer than ${asked} requests came`);
  await page.waitForFunction(() => !document.querySelector("main .spin"));
}

/** The page's own warning (the frame's, outside main, is another matter). */
const pageAlert = () => page.locator("main").getByRole("alert");

/** The page shows `shown` and no warning (a warning shown before goes once the new load starts). */
async function showsItsData(shown) {
  await pageAlert().waitFor({ state: "detached" });
  await page.locator("main").getByText(shown, { exact: true }).first().waitFor();
}

async function draftAndFileAreKept() {
  await open("New Chat");
  assert.equal(await page.getByRole("textbox", { name: "Message" }).inputValue(), draft);
  await page.locator(".staged-chip", { hasText: stagedFile }).waitFor();
}

for (const { route, link, request, shown, told, keepsList = true } of pages)
  test(`${link}: each fault of its request is told, and the page recovers without a reload`, async () => {
    await open(link);
    await showsItsData(shown);
    for (const fault of faults) {
      await control("reset", {});
      await control("script", { ...request, responses: fault.responses });
      await refresh(request, fault.asked);
      assert.equal(await requestsOf(request), fault.asked, `${fault.name}: the requests the client made`);
      if (fault.status === undefined) {
        await showsItsData(shown);
      } else {
        await pageAlert().waitFor();
        assert.equal((await pageAlert().innerText()).trim(), told(fault), `${fault.name}: the warning`);
        const listed = await page.locator("main").getByText(shown, { exact: true }).count();
        assert.equal(listed > 0, keepsList, `${fault.name}: whether the list stays`);
      }
      await control("reset", {});
      await refresh(request);
      await showsItsData(shown);
    }
    assert.ok(page.url().endsWith(`#${route}`), "no reload, no other page");
    await draftAndFileAreKept();
    assert.deepEqual(errors, []);
  });

test("the sandbox killed: each page says it cannot reach it; started again on the same data, each shows it again", async (t) => {
  const [kept, ...others] = pages;
  await open(kept.link);
  await showsItsData(kept.shown);
  await services.stopSandbox();
  // A page shown before loads again on Refresh; a page opened meanwhile loads as it opens.
  const refused = async ({ link, told, down = told({ status: 0 }), nothing }, refresh) => {
    if (refresh) await page.locator("main").getByRole("button", { name: "Refresh", exact: true }).click();
    // The warning, or what the page says when it found nothing.
    const said = nothing ? pageAlert().or(page.locator("main").getByText(nothing)) : pageAlert();
    await said.first().waitFor();
    if ((await pageAlert().count()) === 0) {
      await page.screenshot({ path: join(artifacts, `faults-unreachable-${link}-1100x800.png`) });
      assert.fail(`${link}: "${nothing}" instead of a warning`);
    }
    await page.waitForFunction(() => !document.querySelector("main .spin"));
    assert.equal((await pageAlert().innerText()).trim(), down, `${link}: the warning`);
  };
  await refused(kept, true);
  await page.locator("main").getByText(kept.shown, { exact: true }).first().waitFor();
  // A page opened meanwhile has nothing to keep.
  for (const other of others)
    await t.test(other.link, { todo: other.downTodo }, async () => {
      await open(other.link);
      await refused(other, false);
    });
  await assertAccessible(page, "a page whose service cannot be reached");
  await page.screenshot({ path: join(artifacts, "faults-unreachable-1100x800.png") });
  await services.startSandbox();
  for (const { link, request, shown } of [...others.reverse(), kept]) {
    await open(link);
    await refresh(request);
    await showsItsData(shown);
  }
  await draftAndFileAreKept();
  assert.deepEqual(errors, []);
  assert.deepEqual(services.agentHealth(), { running: true, reports: [] });
});

test("every slice the core published matches the view's types", slicesMatchTheView);
