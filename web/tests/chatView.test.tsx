import "./viewDom";
import assert from "node:assert/strict";
import { test } from "node:test";
import { ChatPage } from "../src/pages/chat/ChatPage";
import type { InteractionCardView } from "../src/pages/chat/ChatStates";
import {
  assistantMessage,
  composerState,
  datasetCard,
  decisionCard,
  fieldsOf,
  importChoice,
  liveState,
  messagesState,
  onePart,
  pageState,
  richView,
  secureForm,
  tableOf,
  userMessage,
} from "./chatFixtures";
import { click, mount, press, scrolled, texts, type Mounted } from "./viewDom";
import chatStyles from "../src/pages/chat/ChatPage.module.css";

// What a hostile service (or a hostile file's name) could put into any text the view draws.
const hostile = `<img src=x onerror="globalThis.pwned=1"><script>globalThis.pwned=1</script><b class="hostile">bold</b>`;

function hostileChat() {
  const interaction: InteractionCardView = { form: false, title: hostile, question: hostile, options: [hostile] };
  const page = pageState({
    header: { mode: "agent", tokensText: hostile },
    notice: hostile,
    composer: { ...composerState().composer, staged: [{ name: hostile, sizeText: hostile }] },
    cards: {
      decision: decisionCard({
        question: hostile,
        detail: hostile,
        options: [{ id: hostile, label: hostile, description: hostile, suggested: true, cancel: false }],
      }),
      importChoice: importChoice({
        heading: hostile,
        subtitle: hostile,
        questionLine: hostile,
        files: [{ name: hostile, detail: hostile, error: hostile }],
        detectedFields: { names: [hostile], more: hostile },
        error: hostile,
        importLabel: hostile,
        progress: hostile,
      }),
      interaction,
      regenerate: true,
    },
  });
  const messages = messagesState(
    // A user message is plain text even if an html field came along with it.
    { ...userMessage(hostile), html: `<p class="hostile">user html</p>` },
    assistantMessage({
      html: `<p class="trusted">The core's sanitised answer</p>`,
      sources: [{ name: hostile }],
      footer: hostile,
      datasetCard: datasetCard({
        sourceName: hostile,
        countsLine: hostile,
        badges: [hostile],
        knowledgeError: hostile,
        fields: [{ kind: "text", name: hostile, tooltip: hostile, question: hostile }],
        preview: { headers: [hostile], rows: [[hostile]], note: hostile },
      }),
      rich: richView({
        title: hostile,
        summary: hostile,
        metrics: [{ title: hostile, value: hostile, description: hostile }],
        notes: [{ title: hostile, text: hostile }],
        charts: [{ title: hostile, bars: [{ label: hostile, percent: 40, valueText: hostile }] }],
        tables: [{ title: hostile, columns: [hostile], rows: [[hostile]] }],
      }),
    }),
  );
  const live = liveState({
    bubble: [{ id: 1, html: `<p class="trusted-live">Streaming</p>` }],
    working: {
      heading: hostile,
      capabilities: hostile,
      progress: [{ mark: "●", tool: hostile, muted: false, detail: hostile }],
      findings: [{ title: hostile, tone: "high" }],
      status: hostile,
      elapsed: hostile,
    },
  });
  return { "page.chat": page, ...onePart, "chat.messages.0": messages, "chat.live": live };
}

function assertNothingInserted(root: HTMLElement) {
  assert.equal(root.querySelectorAll("script, img, iframe, .hostile").length, 0);
  for (const element of root.querySelectorAll("*"))
    for (const attribute of Array.from(element.attributes))
      assert.ok(!attribute.name.startsWith("on"), `${element.tagName} has ${attribute.name}`);
}

test("service text is drawn as text everywhere; only an assistant answer's HTML is inserted", () => {
  const chat = mount(<ChatPage />, hostileChat());
  const { root } = chat;
  // Open what is folded away, so that its texts are on screen too.
  const preview = Array.from(root.querySelectorAll("button")).find((button) => button.textContent === "Preview 5 rows");
  click(preview ?? null);

  assertNothingInserted(root);
  assert.equal(texts(root, ".trusted")[0], "The core's sanitised answer");
  assert.equal(texts(root, ".trusted-live")[0], "Streaming");
  for (const selector of [
    ".chat-tokens",
    `.${chatStyles.chatNoticeText}`,
    `.message-row.user .${chatStyles.messageText}`,
    ".source-chip",
    ".message-footer",
    `.${chatStyles.datasetName}`,
    `.${chatStyles.datasetCounts}`,
    `.${chatStyles.datasetBadge}`,
    `.${chatStyles.datasetWarning}`,
    `.${chatStyles.fieldName}`,
    `.${chatStyles.datasetPreview} th`,
    `.${chatStyles.datasetPreview} td`,
    `.${chatStyles.datasetNote}`,
    `.${chatStyles.richTitle}`,
    `.${chatStyles.richSummary}`,
    `.${chatStyles.richMetricTitle}`,
    `.${chatStyles.richMetricValue}`,
    `.${chatStyles.richMetricDescription}`,
    `.${chatStyles.richNoteTitle}`,
    `.${chatStyles.richNoteText}`,
    `.${chatStyles.richBlockTitle}`,
    `.${chatStyles.richBarLabel}`,
    `.${chatStyles.richBarValue}`,
    ".rich-box th",
    ".rich-box td",
    `.${chatStyles.decisionQuestion}`,
    ".decision-card .chat-card-text",
    `.${chatStyles.decisionOptionLabel}`,
    `.${chatStyles.decisionOptionDescription}`,
    ".import-card .chat-card-title",
    ".import-card .chat-card-text",
    `.${chatStyles.importQuestion}`,
    `.${chatStyles.importFileName}`,
    `.${chatStyles.importFileDetail}`,
    `.${chatStyles.importFileError}`,
    `.${chatStyles.importFieldName}`,
    `.${chatStyles.importFieldMore}`,
    ".import-card .form-error",
    ".import-card .button.primary",
    `.${chatStyles.importProgress}`,
    ".interaction-card .chat-card-title",
    ".interaction-card .chat-card-text",
    ".interaction-card .button",
    `.${chatStyles.workingCapabilities}`,
    `.${chatStyles.toolName}`,
    `.${chatStyles.toolDetail}`,
    `.${chatStyles.findingChip}`,
    `.${chatStyles.workingStatus} [role=status]`,
    `.${chatStyles.workingElapsed}`,
    ".staged-name",
    `.${chatStyles.stagedSize}`,
  ]) {
    const shown = texts(root, selector);
    assert.ok(shown.length > 0, `nothing matches ${selector}`);
    assert.ok(
      shown.every((text) => text.includes(hostile)),
      `${selector} shows ${JSON.stringify(shown)}`,
    );
  }
  // The working row's heading is its name line.
  assert.ok(texts(root, ".message-name").some((text) => text.includes(hostile)));
  assert.equal((globalThis as { pwned?: number }).pwned, undefined);
  chat.unmount();
});

test("the empty page and the secure form draw their texts as text too", () => {
  const empty = mount(<ChatPage />, {
    "page.chat": pageState({ empty: { heading: hostile, line: hostile, prompts: [hostile] } }),
  });
  assertNothingInserted(empty.root);
  for (const selector of [`.${chatStyles.chatEmptyHeading}`, `.${chatStyles.chatEmptyLine}`, `.${chatStyles.chatPrompt}`])
    assert.deepEqual(texts(empty.root, selector), [hostile], selector);
  empty.unmount();

  const form = secureForm(
    { name: hostile, dataUrl: hostile },
    { title: hostile, intro: hostile, error: hostile, saveLabel: hostile },
  );
  form.fields = form.fields.map((field) => ({
    ...field,
    label: hostile,
    placeholder: hostile,
    choices: field.choices.map((choice) => ({ ...choice, label: hostile })),
  }));
  const chat = mount(<ChatPage />, {
    "page.chat": pageState({ cards: { decision: null, importChoice: null, interaction: form, regenerate: false } }),
  });
  assertNothingInserted(chat.root);
  for (const selector of [
    ".secure-form .chat-card-title",
    ".secure-form .chat-card-text",
    `.${chatStyles.secureField} .field-label`,
    "option",
    `.${chatStyles.secureError}`,
    `.${chatStyles.secureActions} .button`,
  ])
    assert.ok(texts(chat.root, selector).every((text) => text === hostile) && texts(chat.root, selector).length > 0, selector);
  const name = chat.root.querySelector<HTMLInputElement>("input[name=name]");
  assert.equal(name?.value, hostile);
  chat.unmount();
});

test("every control has an accessible name", () => {
  const chat = mount(<ChatPage />, hostileChat());
  const form = mount(<ChatPage />, {
    "page.chat": pageState({ cards: { decision: null, importChoice: null, interaction: secureForm(), regenerate: false } }),
  });
  for (const root of [chat.root, form.root]) {
    for (const button of root.querySelectorAll("button"))
      assert.ok(button.textContent?.trim() || button.getAttribute("aria-label"), button.outerHTML);
    for (const control of root.querySelectorAll("input, textarea, select"))
      assert.ok(control.getAttribute("aria-label") || control.closest("label")?.textContent?.trim(), control.outerHTML);
  }
  chat.unmount();
  form.unmount();
});

test("assistant messages carry Copy and Open in portal and a footer; user messages neither", () => {
  const chat = mount(<ChatPage />, {
    "page.chat": pageState(),
    ...onePart, "chat.messages.0": messagesState(
      userMessage("How many orders?\n  Two lines"),
      assistantMessage({ footer: "1,234 tokens · 2.5s" }),
      assistantMessage({ html: "<p>Stopped.</p>", error: true }),
    ),
  });
  const rows = Array.from(chat.root.querySelectorAll(".message-row"));
  assert.deepEqual(
    rows.map((row) => [
      row.querySelector(".message-name span")?.textContent,
      row.querySelectorAll(`.${chatStyles.messageActions} button`).length,
    ]),
    [
      ["You", 0],
      ["Tavrel", 2],
      ["Tavrel", 2],
    ],
  );
  assert.equal(rows[0]?.querySelector(`.${chatStyles.messageText}`)?.textContent, "How many orders?\n  Two lines");
  assert.deepEqual(texts(chat.root, ".message-footer"), ["1,234 tokens · 2.5s"]);
  assert.ok(rows[2]?.classList.contains(chatStyles.error ?? ""));

  const copy = rows[2]?.querySelector('button[title="Copy"]') ?? null;
  const portal = rows[1]?.querySelector('button[title="Open in portal"]') ?? null;
  assert.equal(portal?.querySelector(".lucide-external-link") !== null, true);
  click(copy);
  click(portal);
  assert.deepEqual(chat.intents, [
    { page: "chat", name: "copy", args: { index: 2 } },
    { page: "chat", name: "openPortal", args: {} },
  ]);
  chat.unmount();
});

test("a table shows 5 rows and a toggle for the rest; each table keeps its own state while shown", () => {
  const toggleOf = (table: Element | undefined) => table?.querySelector(`.${chatStyles.richToggle}`) ?? null;
  for (const [rows, toggle] of [
    [5, null],
    [6, "1 more"],
    [50, "45 more"],
  ] as const) {
    const chat = mount(<ChatPage />, {
      "page.chat": pageState(),
      ...onePart, "chat.messages.0": messagesState(assistantMessage({ rich: richView({ tables: [tableOf("Orders", rows)] }) })),
    });
    const table = chat.root.querySelector(`.${chatStyles.richBlock}`) ?? undefined;
    assert.equal(table?.querySelectorAll("tbody tr").length, 5, `${rows} rows`);
    assert.equal(toggleOf(table)?.textContent ?? null, toggle, `${rows} rows`);
    if (toggle) {
      assert.ok(toggleOf(table)?.querySelector(".lucide-chevron-down"));
      click(toggleOf(table));
      assert.equal(toggleOf(table)?.textContent, "Show less");
      assert.ok(toggleOf(table)?.querySelector(".lucide-chevron-up"));
      assert.equal(table?.querySelectorAll("tbody tr").length, rows);
      click(toggleOf(table));
      assert.equal(toggleOf(table)?.textContent, toggle);
    }
    chat.unmount();
  }

  const twoTables = messagesState(assistantMessage({ rich: richView({ tables: [tableOf("First", 7), tableOf("Second", 8)] }) }));
  const chat = mount(<ChatPage />, { "page.chat": pageState(), ...onePart, "chat.messages.0": twoTables });
  const tables = () => Array.from(chat.root.querySelectorAll(`.${chatStyles.richBlock}`));
  click(toggleOf(tables()[0]));
  // A later state of the same conversation (a new message came) keeps what the user expanded.
  chat.set("chat.messages.0", messagesState(...structuredClone(twoTables).messages, userMessage("and then?")));
  assert.deepEqual(
    tables().map((table) => toggleOf(table)?.textContent),
    ["Show less", "3 more"],
  );
  // A table that left the screen starts collapsed when it comes back.
  chat.set("chat.messages.0", messagesState());
  chat.set("chat.messages.0", structuredClone(twoTables));
  assert.deepEqual(
    tables().map((table) => toggleOf(table)?.textContent),
    ["2 more", "3 more"],
  );
  chat.unmount();
});

test("chart bars are as wide as the percent the core gives, within the track", () => {
  const chat = mount(<ChatPage />, {
    "page.chat": pageState(),
    ...onePart, "chat.messages.0": messagesState(
      assistantMessage({
        rich: richView({
          charts: [
            { title: "Data overview", bars: [2, 37.5, 100, 250, -5].map((percent) => ({ label: "x", percent, valueText: "1" })) },
          ],
        }),
      }),
    ),
  });
  assert.deepEqual(
    Array.from(chat.root.querySelectorAll<HTMLElement>(`.${chatStyles.richBarFill}`), (bar) => bar.style.width),
    ["2%", "37.5%", "100%", "100%", "0%"],
  );
  chat.unmount();
});

test("the dataset card shows 12 field chips, then a toggle for the rest; its buttons ask questions", () => {
  const card = (fields: number) =>
    messagesState(
      assistantMessage({
        datasetCard: datasetCard({ fields: fieldsOf(fields), preview: { headers: ["id"], rows: [["1"]], note: "" } }),
      }),
    );
  for (const [fields, toggle] of [
    [0, null],
    [12, null],
    [13, "+1 more"],
    [20, "+8 more"],
  ] as const) {
    const chat = mount(<ChatPage />, { "page.chat": pageState(), ...onePart, "chat.messages.0": card(fields) });
    const chips = () => chat.root.querySelectorAll(`.${chatStyles.fieldChip}:not(.${chatStyles.more})`).length;
    const more = () => chat.root.querySelector(`.${chatStyles.fieldChip}.${chatStyles.more}`);
    assert.equal(chips(), Math.min(fields, 12), `${fields} fields`);
    assert.equal(chat.root.querySelector(`.${chatStyles.datasetLabel}`) !== null, fields > 0);
    assert.equal(more()?.textContent ?? null, toggle, `${fields} fields`);
    if (toggle) {
      click(more());
      assert.equal(chips(), fields);
      assert.equal(more()?.textContent, "Show fewer");
      click(more());
      assert.equal(chips(), 12);
    }
    chat.unmount();
  }

  const chat = mount(<ChatPage />, { "page.chat": pageState(), ...onePart, "chat.messages.0": card(4) });
  const chips = Array.from(chat.root.querySelectorAll(`.${chatStyles.fieldChip}`));
  assert.deepEqual(
    chips.map((chip) => [chip.className, chip.querySelector(`.${chatStyles.fieldKind}`)?.textContent, chip.getAttribute("title")]),
    [
      [`${chatStyles.fieldChip} ${chatStyles.kindNumber}`, "number", "Ask about field1"],
      [`${chatStyles.fieldChip} ${chatStyles.kindDate}`, "date", "Ask about field2"],
      [`${chatStyles.fieldChip} ${chatStyles.kindBoolean}`, "boolean", "Ask about field3"],
      [chatStyles.fieldChip, "text", "Ask about field4"],
    ],
  );
  const button = (text: string) =>
    Array.from(chat.root.querySelectorAll(`.${chatStyles.datasetActions} button`)).find((element) => element.textContent === text) ?? null;
  click(chips[1] ?? null);
  click(button("Summarise"));
  click(button("What stands out?"));
  assert.deepEqual(
    chat.intents.map((intent) => intent.args["text"]),
    ["Tell me about field2", datasetCard().summariseQuestion, datasetCard().standsOutQuestion],
  );
  assert.equal(chat.root.querySelector(`.${chatStyles.datasetPreview}`), null);
  click(button("Preview 5 rows"));
  assert.deepEqual(texts(chat.root, `.${chatStyles.datasetPreview} td`), ["1"]);
  click(button("Hide preview"));
  assert.equal(chat.root.querySelector(`.${chatStyles.datasetPreview}`), null);
  chat.unmount();
});

test("the streaming bubble patches its blocks by id and leaves unchanged ones in place", () => {
  const chat = mount(<ChatPage />, {
    "page.chat": pageState(),
    "chat.live": liveState({
      bubble: [
        { id: 1, html: "<p>One</p>" },
        { id: 2, html: "<p>Tw</p>" },
      ],
    }),
  });
  const blocks = () => Array.from(chat.root.querySelectorAll(`.${chatStyles.bubbleBlock}`));
  const [first, second] = blocks();
  const firstParagraph = first?.firstChild;

  chat.set(
    "chat.live",
    liveState({
      bubble: [
        { id: 1, html: "<p>One</p>" },
        { id: 2, html: "<p>Two</p>" },
        { id: 3, html: "<p>Three</p>" },
      ],
    }),
  );
  assert.deepEqual(texts(chat.root, `.${chatStyles.bubbleBlock}`), ["One", "Two", "Three"]);
  assert.equal(blocks()[0], first);
  assert.equal(blocks()[0]?.firstChild, firstParagraph, "an unchanged block keeps its content");
  assert.equal(blocks()[1], second);

  // A block the core merged away goes; the others keep their elements.
  const third = blocks()[2];
  chat.set(
    "chat.live",
    liveState({
      bubble: [
        { id: 1, html: "<p>One</p>" },
        { id: 3, html: "<p>Three</p>" },
      ],
    }),
  );
  assert.deepEqual(blocks(), [first, third]);

  chat.set("chat.live", liveState());
  assert.equal(chat.root.querySelector(".streaming"), null);
  chat.unmount();
});

test("settled blocks of the bubble are drawn from their own slices, also while those are cleared", () => {
  const chat = mount(<ChatPage />, {
    "page.chat": pageState(),
    "chat.block.4.0": { html: "<h1>Orders</h1>" },
    "chat.block.4.1": { html: "<p>They rose.</p>" },
    "chat.live": liveState({ bubble: [{ id: 3, html: "<p>Mostl</p>" }], settled: 2, settledSlices: "chat.block.4." }),
  });
  const blocks = () => texts(chat.root, `.${chatStyles.bubbleBlock}`);
  assert.deepEqual(blocks(), ["Orders", "They rose.", "Mostl"]);
  const first = chat.root.querySelector(`.${chatStyles.bubbleBlock}`);

  // Many more settle, past a group of settled blocks: all are drawn in order, the first in place.
  const paragraphs = Array.from({ length: 100 }, (_, index) => `Paragraph ${index}`);
  paragraphs.forEach((text, index) => chat.set(`chat.block.4.${index + 2}`, { html: `<p>${text}</p>` }));
  chat.set("chat.live", liveState({ bubble: [{ id: 200, html: "<p>The en</p>" }], settled: 102, settledSlices: "chat.block.4." }));
  assert.deepEqual(blocks(), ["Orders", "They rose.", ...paragraphs, "The en"]);
  assert.equal(chat.root.querySelector(`.${chatStyles.bubbleBlock}`), first);

  // The answer ended: the block slices may be cleared a frame before the bubble goes.
  chat.set("chat.block.4.0", null);
  assert.deepEqual(blocks(), ["Orders", "They rose.", ...paragraphs, "The en"]);
  assert.equal(chat.root.querySelector(`.${chatStyles.bubbleBlock}`), first);
  chat.set("chat.live", liveState());
  assert.equal(chat.root.querySelector(".streaming"), null);
  assert.equal(chat.store.get("chat.block.4.0"), undefined, "a cleared slice nothing draws is forgotten");
  chat.unmount();
});

// A scrolling area of 400 px whose content height the test sets; the test document has no layout.
function scrollArea(chat: Mounted) {
  const area = chat.root.querySelector(".chat-scroll") as HTMLElement;
  const box = { height: 1000 };
  Object.defineProperty(area, "scrollHeight", { get: () => box.height });
  Object.defineProperty(area, "clientHeight", { get: () => 400 });
  return {
    area,
    box,
    /** The reader scrolls to `top`. */
    scrollTo(top: number) {
      chat.act(() => {
        area.scrollTop = top;
        area.dispatchEvent(new window.Event("scroll"));
      });
    },
  };
}

test("a long conversation is drawn from its end first, then its earlier parts a few a frame; a new part at once", () => {
  // The frames of the view, run by the test (the hooks' effects wait for frames too).
  const frames: FrameRequestCallback[] = [];
  const { requestAnimationFrame: realRequest, cancelAnimationFrame: realCancel } = globalThis;
  globalThis.requestAnimationFrame = (callback) => frames.push(callback);
  globalThis.cancelAnimationFrame = (handle) => void (frames[handle - 1] = () => {});
  try {
    const part = (k: number, count = 2) => ({
      first: k * 2,
      messages: Array.from({ length: count }, (_, at) => userMessage(`Message ${k * 2 + at}`)),
    });
    const texts = (chat: Mounted) => Array.from(chat.root.querySelectorAll(".message-row"), (row) => row.textContent?.replace("You", ""));
    const chat = mount(<ChatPage />, { "page.chat": pageState(), ...onePart, "chat.messages.0": part(0) });
    assert.deepEqual(texts(chat), ["Message 0", "Message 1"], "a conversation of one part is drawn at once");
    const opened = { "chat.messages": { parts: 6 }, ...Object.fromEntries([0, 1, 2, 3, 4, 5].map((k) => [`chat.messages.${k}`, part(k)])) };
    chat.act(() => {
      for (const [slice, value] of Object.entries(opened)) chat.store.set(slice, value);
    });
    assert.deepEqual(texts(chat), ["Message 10", "Message 11"], "the end first");
    const drawn = [texts(chat).length];
    while (frames.length > 0) {
      const frame = frames.splice(0, frames.length);
      chat.act(() => frame.forEach((callback) => callback(0)));
      if (texts(chat).length !== drawn.at(-1)) drawn.push(texts(chat).length);
    }
    assert.deepEqual(drawn, [2, 6, 10, 12], "two earlier parts a frame");
    assert.deepEqual(texts(chat), Array.from({ length: 12 }, (_, at) => `Message ${at}`));
    chat.set("chat.messages.6", part(6, 1));
    chat.set("chat.messages", { parts: 7 });
    assert.equal(texts(chat).length, 13, "a part the conversation grew by is drawn at once");
    chat.unmount();
  } finally {
    globalThis.requestAnimationFrame = realRequest;
    globalThis.cancelAnimationFrame = realCancel;
  }
});

test("the conversation follows what grows while the reader is at the bottom, not with the ticker", () => {
  const working = { heading: "Tavrel", capabilities: "", progress: [], findings: [], status: "Thinking...", elapsed: " · 1s" };
  const chat = mount(<ChatPage />, { "page.chat": pageState(), ...onePart, "chat.messages.0": messagesState(), "chat.live": liveState() });
  const { area, box } = scrollArea(chat);
  for (const [name, slice, value, followed] of [
    ["a message", "chat.messages.0", messagesState(userMessage("Hi")), true],
    ["thinking", "chat.live", liveState({ working }), true],
    ["the ticker alone", "chat.live", liveState({ working: { ...working, elapsed: " · 2s" } }), false],
    ["a running tool", "chat.live", liveState({ working: { ...working, status: "Working: query_data" } }), true],
    ["the answer", "chat.live", liveState({ bubble: [{ id: 1, html: "<p>He</p>" }] }), true],
    ["more answer", "chat.live", liveState({ bubble: [{ id: 1, html: "<p>Hello</p>" }] }), true],
    ["a decision card", "page.chat", pageState({ cards: { ...pageState().cards, decision: decisionCard() } }), true],
    [
      "the same card, now disabled",
      "page.chat",
      pageState({ cards: { ...pageState().cards, decision: decisionCard({ disabled: true }) } }),
      false,
    ],
    [
      "the Regenerate button, a frame after the answer",
      "page.chat",
      pageState({ cards: { ...pageState().cards, decision: decisionCard({ disabled: true }), regenerate: true } }),
      true,
    ],
  ] as const) {
    box.height += 100;
    const before = area.scrollTop;
    chat.set(slice, value);
    // The whole end is in view: the content's height less the area's, padding included.
    assert.equal(area.scrollTop, followed ? box.height - 400 : before, name);
  }
  assert.equal(chat.root.querySelector(".jump-latest"), null);
  chat.unmount();
});

test("a reader who scrolled up stays there with a jump to the latest; their own send brings them back", () => {
  const page = pageState();
  const chat = mount(<ChatPage />, { "page.chat": page, ...onePart, "chat.messages.0": messagesState(userMessage("Hi")), "chat.live": liveState() });
  const { area, box, scrollTo } = scrollArea(chat);
  chat.set("chat.live", liveState({ bubble: [{ id: 1, html: "<p>An answer</p>" }] }));
  assert.equal(area.scrollTop, 600);
  scrollTo(570);
  box.height = 1400;
  chat.set("chat.live", liveState({ bubble: [{ id: 1, html: "<p>An answer that grew</p>" }] }));
  assert.equal(area.scrollTop, 1000, "40 px from the end still follows");

  scrollTo(200);
  box.height = 2000;
  chat.set("chat.live", liveState({ bubble: [{ id: 1, html: "<p>An answer that grew further</p>" }] }));
  assert.equal(area.scrollTop, 200, "the reader is left where they are");
  click(chat.root.querySelector(".jump-latest"));
  assert.equal(area.scrollTop, 1600);
  assert.equal(chat.root.querySelector(".jump-latest"), null);

  scrollTo(100);
  assert.deepEqual(texts(chat.root, ".jump-latest"), ["Jump to latest"]);
  box.height = 2200;
  chat.set("page.chat", { ...page, composer: { ...page.composer, busy: true } });
  assert.equal(area.scrollTop, 1800);
  assert.equal(chat.root.querySelector(".jump-latest"), null);
  chat.unmount();
});

test("a jump inside an answer scrolls to its target in that answer; answer links never load a page in the app's tab", () => {
  // Two answers with the same footnote, as the core draws them: jumps with no address and no id.
  const answer = (word: string) =>
    assistantMessage({
      html:
        `<p>${word}<sup class="footnote-ref"><a role="link" tabindex="0" data-jump="fn-1" data-jump-target="fnref-1">1</a></sup></p>` +
        `<section class="footnotes"><ol><li data-jump-target="fn-1"><p>Note ${word}</p></li></ol></section>` +
        `<p><a role="link" tabindex="0" data-jump="nowhere">lost</a> <a href="https://example.com/" target="_blank">web</a> ` +
        `<a href="/elsewhere">stray</a></p>`,
    });
  const chat = mount(<ChatPage />, { "page.chat": pageState(), ...onePart, "chat.messages.0": messagesState(answer("First"), answer("Second")), "chat.live": liveState() });
  const [, second] = chat.root.querySelectorAll(".message-row .markdown");
  const activate = (element: Element | null, how: "click" | "Enter") => {
    scrolled.splice(0);
    if (!element) throw new Error("no link");
    if (how === "Enter") return press(element, "Enter");
    const event = new window.MouseEvent("click", { bubbles: true, cancelable: true });
    chat.act(() => element.dispatchEvent(event as unknown as Event));
    return event.defaultPrevented;
  };
  for (const how of ["click", "Enter"] as const) {
    assert.equal(activate(second.querySelector('[data-jump="fn-1"]'), how), true, how);
    assert.deepEqual(
      scrolled.map((scroll) => scroll.element.textContent),
      ["Note Second"],
      `${how}: the footnote of the answer the link is in`,
    );
    assert.equal(document.activeElement?.textContent, "Note Second");
  }
  assert.equal(activate(second.querySelector('[data-jump="nowhere"]'), "click"), true);
  assert.deepEqual(scrolled, []);
  assert.equal(activate(second.querySelector('[href="https://example.com/"]'), "click"), false, "a new window opens");
  assert.equal(activate(second.querySelector('[href="/elsewhere"]'), "click"), true, "the app's page stays");
  assert.equal(window.location.hash, "");
  chat.unmount();
});
