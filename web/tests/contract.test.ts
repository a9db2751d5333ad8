// The view's contract with the core: its page table holds exactly the pages of the core's
// registry, and the typed intents and slices refuse names and args the contract does not hold.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { pageComponents } from "../src/pages/pageComponents";
import { useSlice, type View } from "../src/ui/ViewContext";

test("the view's page table has exactly the ids of the core's page registry", () => {
  const registry = readFileSync("../core/pages/page_registry.cpp", "utf8");
  const ids = Array.from(registry.matchAll(/PageEntry\{"(\w+)"/g), (match) => match[1]);
  assert.ok(ids.length > 0, "the registry's entries are read");
  assert.deepEqual(Object.keys(pageComponents).sort(), ids.sort());
});

// Never called: tsc (npm run typecheck) fails if any line below stops being an error.
export function refusedByTheContract(view: View): void {
  // @ts-expect-error an intent the chat does not take
  view.intent("chat", "sned");
  // @ts-expect-error a page that takes no intents
  view.intent("history", "open");
  // @ts-expect-error args of the wrong shape
  view.intent("chat", "copy", { index: "1" });
  // @ts-expect-error args left out where the intent needs them
  view.intent("registration", "send");
  // @ts-expect-error a slice the core does not publish
  useSlice("page.chats");
  view.intent("chat", "stop");
  view.intent("chat", "copy", { index: 1 });
}
