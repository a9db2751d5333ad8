import "./viewDom";
import assert from "node:assert/strict";
import { test } from "node:test";
import { HistoryPage } from "../src/pages/history/HistoryPage";
import type { HistoryPageState, HistoryRow } from "../src/pages/history/HistoryPageState";
import { mount, texts } from "./viewDom";

const row = (id: string, name: string): HistoryRow => ({
  id,
  name,
  time: "",
  badge: null,
  editing: false,
  editText: null,
  busy: false,
});

const page = (rowsVersion: number, shown: number[], filter = ""): HistoryPageState => ({
  loading: false,
  error: null,
  loadingText: null,
  emptyText: null,
  noMatchText: shown.length === 0 ? "No conversations match" : null,
  filter,
  rowsVersion,
  shown,
});

const names = (root: HTMLElement) => texts(root, "ul[aria-label='Conversations'] li span[dir='auto']");

test("a list page draws the rows its positions name, only beside the rows they index", () => {
  const view = mount(<HistoryPage />, {
    "page.history.rows": { version: 1, rows: [row("a", "Alpha one"), row("b", "Weekly"), row("c", "Alpha two")] },
    "page.history": page(1, [0, 2], "alpha"),
  });
  assert.deepEqual(names(view.root), ["Alpha one", "Alpha two"]);

  // "Alpha one" is deleted under the filter: the positions of the new rows come first, and until
  // those rows come the list stays as it was, never the new positions over the old rows.
  view.set("page.history", page(2, [1], "alpha"));
  assert.deepEqual(names(view.root), ["Alpha one", "Alpha two"]);
  view.set("page.history.rows", { version: 2, rows: [row("b", "Weekly"), row("c", "Alpha two")] });
  assert.deepEqual(names(view.root), ["Alpha two"]);

  // Rows that come before their positions wait for them too.
  view.set("page.history.rows", { version: 3, rows: [row("d", "Alpha new"), row("b", "Weekly"), row("c", "Alpha two")] });
  assert.deepEqual(names(view.root), ["Alpha two"]);
  view.set("page.history", page(3, [0, 2], "alpha"));
  assert.deepEqual(names(view.root), ["Alpha new", "Alpha two"]);

  // A keystroke sends positions alone; one past the rows names nothing.
  view.set("page.history", page(3, [0, 1, 2, 7]));
  assert.deepEqual(names(view.root), ["Alpha new", "Weekly", "Alpha two"]);
  assert.equal(view.root.querySelector("li")?.getAttribute("aria-setsize"), "3");
  view.set("page.history", page(3, [], "zzz"));
  assert.deepEqual(names(view.root), []);
  assert.deepEqual(texts(view.root, "p"), ["Your conversations, synced with the portal", "No conversations match"]);
  view.unmount();
});
