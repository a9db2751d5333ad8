import "./viewDom";
import assert from "node:assert/strict";
import { test } from "node:test";
import { takeDrop } from "../src/bridge/BrowserRequests";
import { ChatPage } from "../src/pages/chat/ChatPage";
import { composerState, decisionCard, pageState } from "./chatFixtures";
import { click, drag, mount, press, texts, type } from "./viewDom";
import chatStyles from "../src/pages/chat/ChatPage.module.css";

const composerBox = (root: HTMLElement) => root.querySelector<HTMLTextAreaElement>(".composer-input");

test("in the composer Enter sends, Shift+Enter makes a new line, and typing tells the core", () => {
  const chat = mount(<ChatPage />, { "page.chat": composerState({ canSend: true }) });
  const box = composerBox(chat.root);
  assert.equal(box?.getAttribute("placeholder"), "Message Tavrel... (drag files here)");
  assert.equal(box?.getAttribute("rows"), "1");

  type(box, "How many orders?");
  assert.equal(press(box, "Enter", { shiftKey: true }), false, "Shift+Enter is left to the text box");
  assert.equal(press(box, "Enter"), true);
  assert.equal(press(box, "a"), false);
  click(chat.root.querySelector('button[title="Send"]'));
  assert.deepEqual(
    chat.intents.map(({ name, args }) => [name, args]),
    [
      ["input", { text: "How many orders?" }],
      ["send", {}],
      ["send", {}],
    ],
  );
  chat.unmount();
});

test("the text box keeps what is typed until the core replaces it with a new revision", () => {
  const chat = mount(<ChatPage />, { "page.chat": composerState({ inputRevision: 1, input: "from the core" }) });
  const box = composerBox(chat.root);
  assert.equal(box?.value, "from the core");
  type(box, "half-typed");
  // A later state with the same revision (the core echoing an older text) leaves the box alone.
  chat.set("page.chat", composerState({ inputRevision: 1, input: "half" }));
  assert.equal(box?.value, "half-typed");
  chat.set("page.chat", composerState({ inputRevision: 2, input: "" }));
  assert.equal(box?.value, "");
  chat.unmount();
});

test("while busy Stop replaces Send and attaching is off; while sending the text box is too", () => {
  for (const [composer, shown] of [
    [{ canSend: false }, { send: "disabled", stop: false, attach: true, box: true }],
    [{ canSend: true }, { send: "enabled", stop: false, attach: true, box: true }],
    [
      { busy: true, sending: true },
      { send: "none", stop: true, attach: false, box: false },
    ],
    [
      { busy: true, sending: false },
      { send: "none", stop: true, attach: false, box: true },
    ],
  ] as const) {
    const chat = mount(<ChatPage />, { "page.chat": composerState(composer) });
    const send = chat.root.querySelector<HTMLButtonElement>('button[title="Send"]');
    const stop = chat.root.querySelector<HTMLButtonElement>('button[title="Stop"]');
    const attach = chat.root.querySelector<HTMLButtonElement>('button[title="Attach files"]');
    const label = JSON.stringify(composer);
    assert.equal(send ? (send.disabled ? "disabled" : "enabled") : "none", shown.send, label);
    assert.equal(stop !== null, shown.stop, label);
    assert.equal(!attach?.disabled, shown.attach, label);
    assert.equal(!composerBox(chat.root)?.disabled, shown.box, label);
    click(stop ?? attach);
    assert.deepEqual(
      chat.intents.map((intent) => intent.name),
      [shown.stop ? "stop" : "attach"],
      label,
    );
    chat.unmount();
  }
});

test("staged files show as chips with their own remove buttons; the human check box shows while unverified", () => {
  const staged = [
    { name: "orders.csv", sizeText: "12 KB" },
    { name: "notes.pdf", sizeText: "1.5 MB" },
  ];
  const check = { required: false, generation: 1, siteKey: "key", scriptUrl: "", verified: false };
  const chat = mount(<ChatPage />, { "page.chat": composerState({ staged, humanCheck: check }) });
  assert.deepEqual(texts(chat.root, ".staged-chip"), ["orders.csv12 KB", "notes.pdf1.5 MB"]);
  click(chat.root.querySelector('button[aria-label="Remove notes.pdf"]'));
  assert.deepEqual(chat.intents, [{ page: "chat", name: "removeStaged", args: { index: 1 } }]);
  assert.equal(chat.root.querySelector('button[aria-label="Remove notes.pdf"]')?.getAttribute("title"), "Remove");
  assert.deepEqual(texts(chat.root, `.${chatStyles.composerCheckText} p`), [
    "Verify you're human",
    "Complete the quick check to start chatting with Tavrel Agent.",
  ]);
  chat.set("page.chat", composerState({ staged }));
  assert.equal(chat.root.querySelector(".composer-check"), null);
  chat.unmount();
});

test("the decision's own words: Enter or Reply sends the trimmed text, never blank, never while evaluating", () => {
  const chat = mount(<ChatPage />, {
    "page.chat": pageState({ cards: { decision: decisionCard(), importChoice: null, interaction: null, regenerate: false } }),
  });
  const box = () => chat.root.querySelector<HTMLTextAreaElement>('textarea[aria-label="Answer in your own words"]');
  const reply = () =>
    Array.from(chat.root.querySelectorAll<HTMLButtonElement>("button")).find((button) => button.textContent === "Reply");
  assert.equal(box()?.getAttribute("placeholder"), "Or tell me what you'd prefer…");
  assert.equal(reply()?.disabled, true);

  type(box(), "   ");
  assert.equal(press(box(), "Enter"), true);
  assert.deepEqual(chat.intents, [], "blank text sends nothing");

  type(box(), "  keep it for a week  ");
  assert.equal(press(box(), "Enter", { shiftKey: true }), false);
  assert.deepEqual(chat.intents, []);
  press(box(), "Enter");
  assert.deepEqual(chat.intents, [
    { page: "chat", name: "decide", args: { id: "keep it for a week", label: "keep it for a week" } },
  ]);
  assert.equal(box()?.value, "", "the field empties after a reply");

  type(box(), "import it");
  chat.set(
    "page.chat",
    pageState({
      cards: { decision: decisionCard({ disabled: true }), importChoice: null, interaction: null, regenerate: false },
    }),
  );
  press(box(), "Enter");
  assert.equal(reply()?.disabled, true);
  assert.equal(chat.intents.length, 1, "nothing is sent while evaluating");
  chat.set(
    "page.chat",
    pageState({ cards: { decision: decisionCard(), importChoice: null, interaction: null, regenerate: false } }),
  );
  click(reply() ?? null);
  assert.deepEqual(chat.intents[1], { page: "chat", name: "decide", args: { id: "import it", label: "import it" } });
  chat.unmount();
});

test("the drop overlay stays while files move over the page, goes when they leave it or drop", () => {
  const chat = mount(<ChatPage />, { "page.chat": pageState() });
  const overlay = () => chat.root.querySelector(".drop-overlay");
  const page = chat.root.querySelector(".chat-page") as Element;
  const inner = chat.root.querySelector(".composer-input") as Element;

  drag(page, "dragenter", null);
  assert.equal(overlay(), null, "dragging text is no file drag");

  const file = new File(["id,total\n1,2\n"], "orders.csv", { type: "text/csv" });
  drag(page, "dragenter", [file]);
  assert.ok(overlay());
  assert.deepEqual(texts(chat.root, `.${chatStyles.dropTarget} p`), ["Drop files to attach", "CSV, Excel, PDF, images — up to 20 MB each"]);
  // Into an inner element: its enter comes before the outer element's leave.
  drag(inner, "dragenter", [file]);
  drag(page, "dragleave", [file]);
  assert.ok(overlay(), "moving between elements inside the page keeps the overlay");
  assert.equal(drag(inner, "dragover", [file]).defaultPrevented, true, "the page accepts the drop");
  drag(inner, "dragleave", [file]);
  assert.equal(overlay(), null, "leaving the page removes it");

  drag(page, "dragenter", [file]);
  drag(inner, "dragenter", [file]);
  const drop = drag(inner, "drop", [file]);
  assert.equal(drop.defaultPrevented, true, "the browser does not open the file itself");
  assert.equal(overlay(), null);
  assert.equal(chat.intents.length, 1);
  assert.equal(chat.intents[0]?.name, "drop");
  const dropId = chat.intents[0]?.args["dropId"] as number;
  assert.deepEqual(takeDrop(dropId), [file]);
  assert.deepEqual(takeDrop(dropId), [], "a drop is handed over once");

  // After a drop the count starts afresh.
  drag(page, "dragenter", [file]);
  drag(page, "dragleave", [file]);
  assert.equal(overlay(), null);
  chat.unmount();
});
