import assert from "node:assert/strict";
import { test } from "node:test";
import { Store } from "../src/bridge/Store";

test("a subscriber hears only its own slice, with the whole new value, until it unsubscribes", () => {
  const store = new Store();
  const heard: unknown[] = [];
  const unsubscribe = store.subscribe("chat.live", (value) => heard.push(value));

  store.set("chat.live", { text: "Hel" });
  store.set("chat.messages", [1, 2]);
  store.set("chat.live", { done: true });
  unsubscribe();
  store.set("chat.live", { text: "later" });

  assert.deepEqual(heard, [{ text: "Hel" }, { done: true }]);
  assert.deepEqual(store.get("chat.live"), { text: "later" });
  assert.deepEqual(store.get("chat.messages"), [1, 2]);
  assert.equal(store.get("frame"), undefined);
});

test("a cleared slice is forgotten once nothing draws it", () => {
  const store = new Store();
  const unsubscribe = store.subscribe("chat.block.1.1", () => {});
  store.set("chat.block.1.1", { html: "<p>One</p>" });
  store.set("chat.block.1.1", null);
  assert.equal(store.get("chat.block.1.1"), null, "kept while drawn");
  unsubscribe();
  assert.equal(store.get("chat.block.1.1"), undefined);

  store.set("chat.block.1.2", null);
  assert.equal(store.get("chat.block.1.2"), undefined);
  store.set("frame", null);
  store.set("frame", { page: "chat" });
  assert.deepEqual(store.get("frame"), { page: "chat" }, "a cleared slice can come back");
});
