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
