import "./viewDom";
import assert from "node:assert/strict";
import { test } from "node:test";
import { OnboardingPage } from "../src/pages/onboarding/OnboardingPage";
import type { OnboardingState } from "../src/pages/accountStates";
import { Frame } from "../src/frame/Frame";
import type { FrameState } from "../src/frame/FrameState";
import { insightsState } from "./insightsFixtures";
import { click, mount, press, type } from "./viewDom";
import frameStyles from "../src/frame/Frame.module.css";

const frame: FrameState = {
  page: "insights",
  chrome: {
    nav: [
      { route: "/", label: "New Chat", icon: "message-square", active: false, badge: null },
      { route: "/feed", label: "AI Feed", icon: "newspaper", active: true, badge: null },
    ],
    bell: { label: "AI Feed", badge: null },
    meter: null,
    billingUrl: "https://portal.tavrel.test/account",
  },
};

test("a failed access check shows its failure and a retry, and no page", () => {
  const frame = mount(<Frame />, {
    frame: {
      page: null,
      chrome: null,
      accessFailure: { text: "Your workspace could not be loaded.", detail: "Server Error", retryText: "Try again" },
    },
  });
  assert.equal(frame.root.querySelector("[role=alert]")?.textContent, "Your workspace could not be loaded. Server Error");
  const retry = [...frame.root.querySelectorAll("button")].find((b) => b.textContent === "Try again");
  assert.ok(retry);
  frame.act(() => retry.click());
  assert.deepEqual(frame.intents, [{ page: "frame", name: "retryAccess", args: {} }]);

  // Once the check is under way again nothing is drawn until it decides.
  frame.set("frame", { page: null, chrome: null });
  assert.equal(frame.root.textContent, "");
  frame.unmount();
});

test("the open drawer keeps the focus inside until it closes", () => {
  const view = mount(<Frame />, { frame, "page.insights": insightsState() });
  const menu = view.root.querySelector<HTMLElement>('[aria-label="Open navigation"]');
  click(menu);
  const drawer = view.root.querySelector("#sidebar") as HTMLElement;
  const controls = Array.from(drawer.querySelectorAll<HTMLElement>("a[href], button"));
  const [first, last] = [controls[0], controls[controls.length - 1]];
  assert.equal(document.activeElement, first, "the close button takes the focus");
  assert.deepEqual([first.getAttribute("aria-label"), last.textContent], ["Close navigation", "Sign out"]);

  for (const [name, from, shiftKey, to, taken] of [
    ["Tab from the last control", last, false, first, true],
    ["Shift+Tab from the first control", first, true, last, true],
    ["Tab between the drawer's controls", controls[1], false, controls[1], false],
    ["Tab from the page behind", view.root.querySelector<HTMLElement>(`.${frameStyles.frameMain}`), false, first, true],
  ] as const) {
    from?.focus();
    assert.equal(press(from, "Tab", { shiftKey }), taken, name);
    assert.equal(document.activeElement, to, name);
  }
  press(first, "Escape");
  assert.equal(document.activeElement, menu, "closing gives the focus back to the menu button");
  assert.equal(press(menu, "Tab"), false, "a closed drawer leaves Tab alone");
  view.unmount();
});

test("each onboarding step's field takes the focus", () => {
  const step: OnboardingState = { step: 1, companyName: "", busy: false, buttonText: "Get Started", error: null };
  const view = mount(<OnboardingPage />, { "page.onboarding": step });
  assert.equal(document.activeElement?.getAttribute("aria-label"), "Company name");
  type(document.activeElement, "Acme");
  click(view.root.querySelector("button[type=submit]"));
  assert.deepEqual(view.intents.at(-1), { page: "onboarding", name: "continue", args: { companyName: "Acme" } });
  view.set("page.onboarding", { ...step, step: 2, companyName: "Acme" });
  assert.equal(document.activeElement?.getAttribute("aria-label"), "What your company does");
  view.unmount();
});
