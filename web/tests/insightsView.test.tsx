import "./viewDom";
import assert from "node:assert/strict";
import { test } from "node:test";
import { InsightsPage } from "../src/pages/insights/InsightsPage";
import { insightCard, insightsState } from "./insightsFixtures";
import { click, mount } from "./viewDom";

test("the service's texts are drawn as text, never as markup", () => {
  const hostile = `<img src=x onerror="alert(1)"><b>bold</b>`;
  const view = mount(<InsightsPage />, {
    "page.insights": insightsState([
      insightCard({ title: hostile, description: `${hostile}\nline two`, why: hostile, steps: [hostile], sourceLabel: hostile }),
    ]),
  });
  const card = view.root.querySelector("article");
  assert.equal(card?.querySelector("h2")?.textContent, hostile);
  assert.equal(card?.querySelectorAll("img, b").length, 0);
  assert.equal(card?.textContent?.includes(`Why: ${hostile}`), true);
  view.unmount();
});

test("tabs, Refresh, Generate and Investigate send their intents", () => {
  const view = mount(<InsightsPage />, { "page.insights": insightsState([insightCard()]) });
  const button = (name: string) =>
    [...view.root.querySelectorAll("button")].find((b) => b.textContent?.trim() === name) ?? null;
  click(button("All (1)"));
  click(button("Refresh"));
  click(button("Generate"));
  click(button("Investigate with agent"));
  assert.deepEqual(
    view.intents.map(({ name, args }) => [name, args]),
    [
      ["selectTab", { tab: "all" }],
      ["refresh", {}],
      ["generate", {}],
      ["investigate", { id: "i1" }],
    ],
  );
  view.set("page.insights", insightsState([insightCard()], { generating: true }));
  assert.equal(button("Generating...")?.disabled, true);
  view.unmount();
});

test("a failure shows in the warning banner and the counters go", () => {
  const view = mount(<InsightsPage />, {
    "page.insights": insightsState([insightCard()], { error: "The feed is resting", counters: null }),
  });
  assert.equal(view.root.querySelector("[role=alert]")?.textContent, "The feed is resting");
  assert.equal(view.root.querySelector("dl"), null);
  assert.equal(view.root.querySelectorAll("article").length, 1);
  view.unmount();
});
