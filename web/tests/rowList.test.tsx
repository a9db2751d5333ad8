import "./viewDom";
import assert from "node:assert/strict";
import { test } from "node:test";
import { RowList } from "../src/ui/RowList";
import type { RowKeyActions } from "../src/ui/useRowKeys";
import { mount, press } from "./viewDom";

const rowHeight = 50;
const viewHeight = 500;
const rows = Array.from({ length: 2000 }, (_, i) => ({ id: `r${i}`, name: `Row ${i}` }));

// The test document has no layout: rows stand one below the other, `rowHeight` apart, in a
// scrolled view of `viewHeight` whose scroll offset the test sets.
let scrollTop = 0;
const HTMLElementClass = (globalThis as unknown as { HTMLElement: typeof HTMLElement }).HTMLElement;
Object.assign(HTMLElementClass.prototype, {
  getBoundingClientRect(this: HTMLElement) {
    const box = (top: number, height: number) => ({ top, bottom: top + height, height, left: 0, right: 0, width: 0 });
    if (this.dataset["scroller"] !== undefined) return box(0, viewHeight);
    if (this.tagName === "UL") return box(-scrollTop, rows.length * rowHeight);
    if (this.tagName === "LI") return box(-scrollTop + (Number(this.getAttribute("aria-posinset")) - 1) * rowHeight, rowHeight - 8);
    return box(0, 0);
  },
});

function drawList(actions: RowKeyActions = {}) {
  return mount(
    <div data-scroller="" style={{ overflowY: "auto" }}>
      <RowList label="Things" rows={rows} rowKey={(row) => row.id} keys={actions}>
        {(row) => (
          <button type="button" data-row-id={row.id}>
            {row.name}
          </button>
        )}
      </RowList>
    </div>,
  );
}

test("a long list draws the rows in and near the view, the others standing as its padding", () => {
  scrollTop = 0;
  const view = drawList();
  const items = () => [...view.root.querySelectorAll("li")];
  const list = view.root.querySelector("ul")!;
  // 10 rows in view and 5 beyond its lower edge.
  assert.equal(items().length, 15);
  assert.equal(items()[0]?.getAttribute("aria-setsize"), "2000");
  assert.equal(list.style.paddingTop, "0px");
  assert.equal(list.style.paddingBottom, `${(2000 - 15) * rowHeight}px`);

  scrollTop = 100 * rowHeight;
  view.act(() => view.root.querySelector("[data-scroller]")!.dispatchEvent(new window.Event("scroll")));
  assert.deepEqual(
    [items()[0]?.getAttribute("aria-posinset"), items().at(-1)?.getAttribute("aria-posinset")],
    ["96", "115"],
  );
  assert.equal(list.style.paddingTop, `${95 * rowHeight}px`);
  view.unmount();
});

test("Up and Down move between the rows; F2 and Delete act on the row in focus", () => {
  scrollTop = 0;
  const acted: string[] = [];
  const view = drawList({ F2: (id) => acted.push(`F2 ${id}`), Delete: (id) => acted.push(`Delete ${id}`) });
  const button = (id: string) => view.root.querySelector<HTMLElement>(`[data-row-id='${id}']`)!;
  button("r0").focus();
  assert.equal(press(button("r0"), "ArrowDown"), true);
  assert.equal(document.activeElement, button("r1"));
  press(button("r1"), "ArrowUp");
  press(button("r0"), "ArrowUp");
  assert.equal(document.activeElement, button("r0"), "the first row stays");
  press(button("r0"), "F2");
  press(button("r0"), "Delete");
  assert.equal(press(button("r0"), "Enter"), false, "other keys are the row's own");
  assert.deepEqual(acted, ["F2 r0", "Delete r0"]);
  view.unmount();
});
