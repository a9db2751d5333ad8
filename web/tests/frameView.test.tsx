import assert from "node:assert/strict";
import { test } from "node:test";
import { Frame } from "../src/frame/Frame";
import { mount } from "./viewDom";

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
