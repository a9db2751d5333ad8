// The chat in an ordinary browser: tavrel-agent --serve on a sandbox, driven through Chromium.
// A question streams in with the working row, a CSV is attached and decided about, Stop keeps
// what arrived, and hostile answers never run script. Screenshots are kept in
// tests/e2e/artifacts/browser (and a "-failed" one of the step that failed).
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

let services;
let browser;
let tab;

const control = (path, body) => sandboxControl(services, path, body);

// A signed-in tab on the chat, past the human check.
async function openChat() {
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 }, ignoreHTTPSErrors: true });
  const page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  const errors = [];
  const dialogs = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  try {
    await signInToChat(page, services);
  } catch (error) {
    await page.screenshot({ path: join(artifacts, "chat-sign-in-failed.png") }).catch(() => {});
    throw error;
  }
  return { page, errors, dialogs, close: () => context.close() };
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  services = await startServices(buildDir);
  browser = await launchBrowser();
  tab = await openChat();
});

after(async () => {
  await tab?.close();
  await browser?.close();
  await services?.close();
});

// Runs one step of the road; when it fails, what the page showed is kept beside the others.
async function step(name, action) {
  try {
    await action(tab.page);
  } catch (error) {
    await tab.page.screenshot({ path: join(artifacts, `chat-${name}-failed.png`) }).catch(() => {});
    throw error;
  }
}

// Both sizes of the page as it is now, once the smooth scroll has settled.
async function shoot(page, name) {
  for (const [label, viewport] of [
    ["375x800", { width: 375, height: 800 }],
    ["1100x800", { width: 1100, height: 800 }],
  ]) {
    await page.setViewportSize(viewport);
    await page.waitForTimeout(500);
    await page.screenshot({ path: join(artifacts, `${name}-${label}.png`) });
  }
}

async function newChat(page) {
  await page.getByRole("button", { name: "New chat" }).click();
  await page.waitForFunction(() => window.location.hash === "#/");
  await page.locator(".chat-empty").waitFor();
}

async function ask(page, text) {
  const box = page.getByLabel("Message", { exact: true });
  await box.fill(text);
  await box.press("Enter");
}

const assistantRows = (page) => page.locator(".conversation-list > .message-row.assistant");

// The last answer once the send has finished: no bubble, no working row, Send back.
async function finishedAnswer(page, count) {
  await page.locator(".streaming").waitFor({ state: "detached" });
  await page.locator(".working-row").waitFor({ state: "detached" });
  await page.getByRole("button", { name: "Send" }).waitFor();
  await page.waitForFunction(
    (wanted) => document.querySelectorAll(".conversation-list > .message-row.assistant").length >= wanted,
    count,
  );
  return assistantRows(page).last();
}

test("a question streams in with the working row and ends as an answer with its footer", () =>
  step("streaming", async (page) => {
    await control("agent/script", { responses: [{ delayMs: 120 }] });
    await page
      .getByText("How can I help you today?")
      .or(page.getByText(/^What should we look at for/))
      .waitFor();
    await page.screenshot({ path: join(artifacts, "chat-empty-1100x800.png") });
    await assertAccessible(page, "the empty chat");
    const box = page.getByLabel("Message", { exact: true });
    await box.fill("How many orders");
    await box.press("Shift+Enter");
    assert.equal(await box.inputValue(), "How many orders\n", "Shift+Enter makes a new line");
    assert.equal(await page.locator(".message-row").count(), 0);
    await ask(page, "How many orders did we have last month?");

    await page.getByText("How many orders did we have last month?", { exact: true }).waitFor();
    await page.locator(".working-row").waitFor();
    await page.getByRole("button", { name: "Stop" }).waitFor();
    assert.match(await page.locator(".message-row .message-name").last().textContent(), /^Tavrel · investigating/);
    const bubble = page.locator(".streaming");
    await bubble.waitFor();
    const early = (await bubble.textContent()).length;
    await page.waitForFunction(
      (length) => (document.querySelector(".streaming")?.textContent.length ?? Infinity) > length,
      early,
    );
    await page.screenshot({ path: join(artifacts, "chat-streaming-1100x800.png") });

    const answer = await finishedAnswer(page, 1);
    assert.match(await answer.locator(".message-footer").textContent(), /^[\d,.]+ tokens · \d+\.\ds$/);
    assert.ok((await answer.locator(".markdown").textContent()).length > 0);
    await page.waitForFunction(() => /^#\/c\/[^/?]+$/.test(window.location.hash));
    assert.match(await page.locator(".chat-tokens").textContent(), /^[\d,.]+ tokens$/);
    await shoot(page, "chat-answer");
    await assertAccessible(page, "the chat with an answer");
    assert.deepEqual(tab.errors, []);
  }));

test("an attached CSV is asked about: the decision card, then the answer", () =>
  step("attach", async (page) => {
    await newChat(page);
    const [chooser] = await Promise.all([
      page.waitForEvent("filechooser"),
      page.getByRole("button", { name: "Attach files" }).click(),
    ]);
    await chooser.setFiles({
      name: "orders.csv",
      mimeType: "text/csv",
      buffer: Buffer.from("id,region,total\n1,North,20\n2,South,35\n"),
    });
    await page.locator(".staged-chip", { hasText: "orders.csv" }).waitFor();
    await ask(page, "What is in this file?");

    const card = page.locator(".decision-card");
    await card.getByText("Needs your decision").waitFor();
    await card.getByText("What should I do with orders.csv?").waitFor();
    assert.equal(await page.locator(".staged-chip").count(), 0, "the files went with the question");
    await shoot(page, "chat-decision");
    await assertAccessible(page, "the decision card");
    await card.getByRole("button", { name: /^Just look at it/ }).click();

    await page.locator(".conversation-list > .message-row.user", { hasText: "Just look at it" }).waitFor();
    await card.waitFor({ state: "detached" });
    const answer = await finishedAnswer(page, 2);
    assert.ok((await answer.locator(".markdown").textContent()).length > 0);
    assert.deepEqual(tab.errors, []);
  }));

test("a file dropped on the page is staged; the overlay shows while it is dragged", () =>
  step("drop", async (page) => {
    await newChat(page);
    const dragged = await page.evaluateHandle(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(["day,visits\n2024-01-01,3\n"], "visits.csv", { type: "text/csv" }));
      return transfer;
    });
    const fire = (selector, type) =>
      page.evaluate(
        ([selector, type, dataTransfer]) =>
          document.querySelector(selector).dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer })),
        [selector, type, dragged],
      );
    await fire(".chat-empty", "dragenter");
    await page.getByText("Drop files to attach").waitFor();
    await fire(".composer-input", "dragenter");
    await fire(".chat-empty", "dragleave");
    await page.screenshot({ path: join(artifacts, "chat-drop-1100x800.png") });
    assert.equal(await page.locator(".drop-overlay").count(), 1, "moving inside the page keeps the overlay");
    await fire(".composer-input", "drop");
    await page.locator(".drop-overlay").waitFor({ state: "detached" });
    await page.locator(".staged-chip", { hasText: "visits.csv" }).waitFor();
    await page.getByRole("button", { name: "Remove visits.csv" }).click();
    await page.locator(".staged-chip").waitFor({ state: "detached" });
    assert.deepEqual(tab.errors, []);
  }));

test("Stop ends a slow answer and keeps the composer usable", () =>
  step("stop", async (page) => {
    await newChat(page);
    await control("agent/script", { responses: [{ delayMs: 400 }] });
    await ask(page, "Summarise my data sources");
    await page.locator(".working-row").waitFor();
    await page.getByRole("button", { name: "Stop" }).click();
    const answer = await finishedAnswer(page, 1);
    const stopped = await answer.evaluate((row) => row.classList.contains("error"));
    if (stopped) assert.equal((await answer.locator(".markdown").textContent()).trim(), "Stopped.");
    else assert.ok((await answer.locator(".markdown").textContent()).trim().length > 0, "the partial answer is kept");
    await page.getByRole("button", { name: "Regenerate" }).waitFor();
    assert.equal(await page.getByLabel("Message", { exact: true }).isEnabled(), true);
    assert.deepEqual(tab.errors, []);
  }));

// Answers written to break out of the Markdown; each sets window.__pwned or opens a dialog if it ever runs.
const hostileAnswers = [
  "<script>window.__pwned = 'script'</script>",
  `<img src="x" onerror="window.__pwned = 'img'">`,
  `<svg onload="window.__pwned = 'svg'"><circle r="5"/></svg>`,
  `<iframe srcdoc="<script>parent.__pwned = 'iframe'</script>"></iframe>`,
  `<details open ontoggle="window.__pwned = 'details'">x</details>`,
  `<a href="javascript:window.__pwned='html-link'">html link</a>`,
  "[markdown link](javascript:window.__pwned='md-link')",
  "[mixed case](JaVaScRiPt:window.__pwned='case')",
  "[entity](&#106;avascript:window.__pwned='entity')",
  "![image](javascript:window.__pwned='image')",
  "[data](data:text/html,<script>alert('data')</script>)",
  "<p>inline <b onclick=\"window.__pwned='bold'\">bold</b></p>\n\n<style>body{display:none}</style>",
];

// A whole answer stream as the service sends it, with hostile text in every field the view draws.
function hostileStream(text) {
  const block = (event, payload) => `event: ${event}\ndata: ${JSON.stringify(payload)}\n\n`;
  const half = Math.floor(text.length / 2);
  return [
    block("thinking", { type: "thinking" }),
    block("token", { content: text.slice(0, half) }),
    block("token", { content: text.slice(half) }),
    block("done", {
      sources: [{ name: text }],
      usage: { totalTokens: 7 },
      elapsedMs: 1200,
      richResponse: {
        title: text,
        summary: text,
        components: [
          { type: "metric", title: text, value: text, description: text },
          { type: "text", title: text, content: text },
          { type: "chart", title: text, data: [{ label: text, value: 3 }] },
          { type: "table", title: text, columns: [text], rows: [{ [text]: text }] },
        ],
      },
      interaction: { kind: "choice", question: text, options: [text] },
    }),
  ].join("");
}

test("hostile answers are shown as text and never run script in the page", () =>
  step("hostile", async (page) => {
    await newChat(page);
    for (const [index, text] of hostileAnswers.entries()) {
      await control("script", {
        path: "/api/ai/chat",
        method: "POST",
        responses: [{ status: 200, headers: { "Content-Type": "text/event-stream" }, bodyText: hostileStream(text) }],
      });
      await ask(page, `Hostile answer ${index + 1}`);
      const answer = await finishedAnswer(page, index + 1);
      await page.locator(".interaction-card").waitFor();
      // Every link the answer kept is followed, as a person would.
      for (const link of await answer.locator(".markdown a").all()) await link.click({ force: true, noWaitAfter: true });

      const found = await page.evaluate(() => ({
        pwned: window.__pwned ?? null,
        inserted: document.querySelectorAll(
          ".chat-page :is(script, iframe, style, object, embed), .markdown :is(img[onerror], svg, details)",
        ).length,
        handlers: Array.from(document.querySelectorAll(".chat-page *")).flatMap((element) =>
          Array.from(element.attributes, (attribute) => attribute.name).filter((name) => name.startsWith("on")),
        ),
        unsafeLinks: Array.from(document.querySelectorAll(".chat-page [href], .chat-page [src]"))
          .map((element) => element.getAttribute("href") ?? element.getAttribute("src"))
          .filter((address) => /^\s*(javascript|data|vbscript):/i.test(address)),
        hash: window.location.hash,
      }));
      assert.deepEqual(found.pwned, null, text);
      assert.equal(found.inserted, 0, text);
      assert.deepEqual(found.handlers, [], text);
      assert.deepEqual(found.unsafeLinks, [], text);
      assert.match(found.hash, /^#\/(c\/[^/?]+)?$/, `still on the chat after ${text}`);
      // What the service sent is on screen as text: in the sources, the rich response and the card.
      assert.equal(await answer.locator(".source-chip").textContent(), text);
      assert.equal(await page.locator(".interaction-card .chat-card-text").textContent(), text);
      assert.ok((await answer.locator(".rich-box").textContent()).includes(text), text);
    }
    await shoot(page, "chat-hostile");
    assert.deepEqual(tab.dialogs, []);
    assert.deepEqual(tab.errors, []);
  }));

// An answer stream of `text` in `pieces` tokens, as the service sends it.
function answerStream(text, pieces = 40) {
  const block = (event, payload) => `event: ${event}\ndata: ${JSON.stringify(payload)}\n\n`;
  const size = Math.ceil(text.length / pieces);
  const tokens = [];
  for (let at = 0; at < text.length; at += size) tokens.push(block("token", { content: text.slice(at, at + size) }));
  return [block("thinking", { type: "thinking" }), ...tokens, block("done", { usage: { totalTokens: 9 } })].join("");
}

const scriptAnswer = (text) =>
  control("script", {
    path: "/api/ai/chat",
    method: "POST",
    responses: [{ status: 200, headers: { "Content-Type": "text/event-stream" }, bodyText: answerStream(text) }],
  });

// How far the conversation's end is below what shows.
const belowEnd = (page) =>
  page.locator(".chat-scroll").evaluate((area) => area.scrollHeight - area.scrollTop - area.clientHeight);

const longAnswer = [
  "Here is the breakdown[^src].",
  ...Array.from({ length: 40 }, (_, index) => `Paragraph ${index + 1} of the breakdown, with enough words to fill a line.`),
  "| Region | Orders |\n|:--|--:|\n| North | 520 |\n| South | 75 |",
  "- [ ] Check the South\n- [x] Count the North",
  "See [the report](report.html), [sign in](//attacker.example/login), [mail ops](mailto:ops@example.com) and [the details](#details).",
  "[^src]: Orders table, last month.",
].join("\n\n");

test("a long answer is followed to its very end and drawn as written; its links never move the app", () =>
  step("follow", async (page) => {
    await newChat(page);
    await scriptAnswer(longAnswer);
    await ask(page, "Break down the orders");
    const answer = await finishedAnswer(page, 1);
    await page.waitForFunction(() => {
      const area = document.querySelector(".chat-scroll");
      return area.scrollHeight - area.scrollTop - area.clientHeight <= 1;
    });
    assert.equal(await page.locator(".jump-latest").count(), 0);

    // The table keeps its columns' alignment; task items are labelled boxes without bullets.
    await answer.locator("td").first().waitFor();
    const cells = await answer
      .locator("td")
      .evaluateAll((all) => all.map((cell) => getComputedStyle(cell).textAlign.replace(/^-webkit-/, "")));
    assert.deepEqual(cells, ["left", "right", "left", "right"]);
    const tasks = await answer.locator("li:has(input[type=checkbox])").evaluateAll((items) =>
      items.map((item) => [getComputedStyle(item).listStyleType, item.querySelector("input").getAttribute("aria-label")]),
    );
    assert.deepEqual(tasks, [
      ["none", "Check the South"],
      ["none", "Count the North"],
    ]);

    // Only the mail link has an address; it opens outside the app's tab.
    const links = await answer.locator(".markdown a[href]").evaluateAll((all) => all.map((link) => [link.textContent, link.target]));
    assert.deepEqual(links, [["mail ops", "_blank"]]);
    const hash = await page.evaluate(() => window.location.hash);
    await answer.locator("p", { hasText: "See the report, sign in" }).click();
    await answer.getByRole("link", { name: "the details" }).click();
    await answer.locator("sup a").click();
    await page.waitForFunction(() => {
      const note = document.querySelector(".message-row .footnotes li");
      const area = document.querySelector(".chat-scroll").getBoundingClientRect();
      const box = note.getBoundingClientRect();
      return box.top >= area.top && box.bottom <= area.bottom;
    });
    assert.equal(await page.evaluate(() => document.activeElement?.closest(".footnotes") !== null), true);
    assert.equal(await page.evaluate(() => window.location.hash), hash, "the route stays");
    await page.locator(".message-row.assistant").last().waitFor();
    await assertAccessible(page, "an answer with a table, a task list, footnotes and links");
    assert.deepEqual(tab.errors, []);
  }));

test("a reader who scrolled up is left there with a jump to the latest", () =>
  step("scrolled-up", async (page) => {
    await control("agent/script", { responses: [{ delayMs: 150 }] });
    await ask(page, "And the month before?");
    await page.locator(".working-row").waitFor();
    // The send brings the reader to the latest once the composer is busy: scroll up after that.
    await page.locator("textarea[aria-label=Message]:disabled").waitFor();
    await page.locator(".chat-scroll").evaluate((area) => {
      area.scrollTop = 0;
    });
    await page.getByRole("button", { name: "Jump to latest" }).waitFor();
    await finishedAnswer(page, 2);
    assert.equal(await page.locator(".chat-scroll").evaluate((area) => area.scrollTop), 0);
    await page.getByRole("button", { name: "Jump to latest" }).click();
    await page.locator(".jump-latest").waitFor({ state: "detached" });
    assert.ok((await belowEnd(page)) <= 1);
    assert.deepEqual(tab.errors, []);
  }));

// Whether the row's content is drawn: the content of a row far from the viewport is skipped
// (content-visibility), the row itself keeps its place.
const drawn = (row) => row.evaluate((element) => element.firstElementChild.checkVisibility({ contentVisibilityAuto: true }));

test("a 1,000-message conversation opens at its end, draws only what is near, and every message is found", () =>
  step("thousand", async (page) => {
    const { id } = await control("conversation", { email: "demo@tavrel.test", name: "A thousand messages", exchanges: 500 });
    await page.evaluate((id) => (window.location.hash = `#/c/${id}`), id);
    const rows = page.locator(".conversation-list > .message-row");
    const first = rows.filter({ hasText: "Question 1" }).first();
    const last = rows.filter({ hasText: "Answer 500:" });
    await last.waitFor();
    // The end is drawn first; the earlier messages follow it within a few frames.
    await page.waitForFunction(() => document.querySelectorAll(".conversation-list > .message-row").length === 1000);
    assert.equal(await rows.count(), 1000);
    await page.waitForFunction(() => {
      const area = document.querySelector(".chat-scroll");
      return area.scrollHeight - area.scrollTop - area.clientHeight <= 1;
    });
    assert.equal(await drawn(last), true, "the last answer is drawn");
    assert.equal(await drawn(first), false, "the first question, far above, is not");
    assert.equal(await page.locator(".jump-latest").count(), 0);

    // The first message's text is there to find; scrolled to, it is drawn and the reader stays there.
    assert.equal(await page.getByText("Question 1", { exact: true }).count(), 1);
    await first.evaluate((element) => element.scrollIntoView({ block: "start" }));
    await page.waitForFunction(
      (element) => {
        const area = element.closest(".chat-scroll").getBoundingClientRect();
        const box = element.getBoundingClientRect();
        return element.firstElementChild.checkVisibility({ contentVisibilityAuto: true }) && box.top >= area.top - 1 && box.bottom <= area.bottom;
      },
      await first.elementHandle(),
    );
    await page.getByRole("button", { name: "Jump to latest" }).waitFor();
    assert.equal(await drawn(last), false, "the end, now far below, is no longer drawn");
    await page.getByRole("button", { name: "Jump to latest" }).click();
    await page.locator(".jump-latest").waitFor({ state: "detached" });
    await page.waitForFunction(() => {
      const area = document.querySelector(".chat-scroll");
      return area.scrollHeight - area.scrollTop - area.clientHeight <= 1;
    });
    assert.equal(await drawn(last), true);
    assert.deepEqual(tab.errors, []);
  }));

test("every level of the usage meter and the notice banner are readable", () =>
  step("levels", async (page) => {
    for (const [level, percentage, throttled] of [
      ["warning", 75, false],
      ["critical", 92, false],
      ["exceeded", 100, true],
    ]) {
      await control("script", {
        path: "/api/ai/usage",
        method: "GET",
        responses: [
          {
            status: 200,
            body: { tokensUsed: percentage * 1000, tokenLimit: 100000, percentage, throttled, accountType: "free" },
          },
        ],
      });
      await page.reload();
      await page.locator(`[role=group][data-level=${level}]`).waitFor();
      await assertAccessible(page, `the ${level} meter`);
    }
    await page.evaluate(() => {
      window.location.hash = "#/c/no-such-conversation";
    });
    await page.locator(".chat-notice").waitFor();
    await assertAccessible(page, "the notice banner");
    assert.deepEqual(tab.errors, []);
  }));

test("every slice the core published matches the view's types", slicesMatchTheView);
