import assert from "node:assert/strict";
import { test } from "node:test";
import { settle, startedBridge } from "./fakes";

test("on opening, the view says hello and reports its route", () => {
  const { transport } = startedBridge({}, "#/c/abc?q=sales");
  assert.deepEqual(transport.take(), [
    {
      type: "hello",
      pageId: "p1",
      location: { scheme: "http", host: "127.0.0.1:5000" },
      locale: "en-GB",
      timeZone: "UTC",
      sizeClass: "wide",
      humanVerified: false,
    },
    { type: "route", path: "/c/abc", query: { q: "sales" } },
  ]);
});

test("states are applied at once and acked once per slice, only after the next frame", () => {
  const { transport, frames, store } = startedBridge();
  transport.take();

  transport.deliver({ type: "state", slice: "chat.live", value: { text: "He" } });
  transport.deliver({ type: "state", slice: "frame", value: { page: "chat" } });
  transport.deliver({ type: "state", slice: "chat.live", value: { text: "Hello" } });

  assert.deepEqual(store.get("chat.live"), { text: "Hello" });
  assert.deepEqual(store.get("frame"), { page: "chat" });
  assert.deepEqual(transport.take(), [], "no ack before the frame is painted");

  frames.paint();
  assert.deepEqual(transport.take(), [
    { type: "ack", slice: "chat.live" },
    { type: "ack", slice: "frame" },
  ]);

  frames.paint();
  assert.deepEqual(transport.take(), [], "a painted frame with nothing new acks nothing");

  transport.deliver({ type: "state", slice: "chat.live", value: { text: "Hello there" } });
  frames.paint();
  assert.deepEqual(transport.take(), [{ type: "ack", slice: "chat.live" }]);
});

test("a dropped link forgets the unacked slices and says hello again when it reopens", () => {
  const { transport, frames } = startedBridge();
  transport.take();
  transport.deliver({ type: "state", slice: "frame", value: {} });

  transport.events?.down();
  transport.events?.open();
  frames.paint();

  assert.deepEqual(
    transport.take().map((message) => message.type),
    ["hello", "route"],
  );
});

test("malformed or unknown messages change nothing and send nothing", () => {
  const { transport, store, toasts, frames } = startedBridge();
  transport.take();
  for (const text of [
    "not json",
    "null",
    "[1]",
    '{"type":"state","value":1}',
    '{"type":"state","slice":"","value":1}',
    '{"type":"state","slice":"frame"}',
    '{"type":"toast","toast":{"title":"no id"}}',
    '{"type":"request","id":"7","kind":"confirm"}',
    '{"type":"somethingElse"}',
  ]) {
    transport.deliver(text);
  }
  frames.paint();
  assert.equal(store.get("frame"), undefined);
  assert.deepEqual(toasts.list.value, []);
  assert.deepEqual(transport.take(), []);
});

test("a toast with a known id replaces the shown one; an unknown variant draws as default", () => {
  const { transport, toasts } = startedBridge();
  transport.deliver({ type: "toast", toast: { id: "a", title: "One", description: "", variant: "destructive" } });
  transport.deliver({ type: "toast", toast: { id: "b", title: "Two", description: "x", variant: "odd" } });
  transport.deliver({ type: "toast", toast: { id: "a", title: "One again", description: "", variant: "success" } });
  assert.deepEqual(
    toasts.list.value.map((toast) => [toast.id, toast.title, toast.variant]),
    [
      ["b", "Two", "default"],
      ["a", "One again", "success"],
    ],
  );
});

test("requests are replied with the handler's value or its failure", async () => {
  const { transport } = startedBridge({
    confirm: (args) => args["message"] === "Delete?",
    clipboard: () => Promise.reject(new Error("Clipboard denied")),
    saveFile: () => {
      throw new Error("No room");
    },
    openWindow: () => undefined,
  });
  transport.take();
  const requests: [string, unknown][] = [
    ["confirm", { message: "Delete?" }],
    ["clipboard", { text: "x" }],
    ["saveFile", {}],
    ["openWindow", { url: "https://portal.example/ai" }],
    ["chooseFiles", {}],
    ["toString", {}],
  ];
  requests.forEach(([kind, args], id) => transport.deliver({ type: "request", id, kind, args }));
  await settle();

  const replies = transport.take().sort((a, b) => ("id" in a && "id" in b ? a.id - b.id : 0));
  assert.deepEqual(replies, [
    { type: "reply", id: 0, value: true },
    { type: "reply", id: 1, error: "Clipboard denied" },
    { type: "reply", id: 2, error: "No room" },
    { type: "reply", id: 3, value: null },
    { type: "reply", id: 4, error: 'Unknown request "chooseFiles"' },
    { type: "reply", id: 5, error: 'Unknown request "toString"' },
  ]);
});

test("intents go out only while the link is open", () => {
  const { bridge, transport } = startedBridge();
  transport.take();
  bridge.intent("frame", "signOut");
  transport.events?.down();
  bridge.intent("frame", "signOut");
  assert.deepEqual(transport.take(), [{ type: "intent", page: "frame", name: "signOut", args: {} }]);
});
