import assert from "node:assert/strict";
import { test } from "node:test";
import { parseRoute } from "../src/bridge/Router";
import { startedBridge } from "./fakes";

test("the fragment reads as path and query", () => {
  const cases: [string, string, Record<string, string>][] = [
    ["", "/", {}],
    ["#", "/", {}],
    ["#/", "/", {}],
    ["#/feed", "/feed", {}],
    ["#/c/abc", "/c/abc", {}],
    ["#/?q=Top%20customers%3F&x=1", "/", { q: "Top customers?", x: "1" }],
    ["#/ask?q=a+b", "/ask", { q: "a b" }],
    ["#settings", "/settings", {}],
  ];
  for (const [hash, path, query] of cases) {
    assert.deepEqual(parseRoute(hash), { path, query }, hash);
  }
});

test("every change of the fragment is reported to the core", () => {
  const { transport, location } = startedBridge();
  transport.take();
  location.go("#/feed");
  location.go("#/c/42?q=why");
  assert.deepEqual(transport.take(), [
    { type: "route", path: "/feed", query: {} },
    { type: "route", path: "/c/42", query: { q: "why" } },
  ]);
});

test("navigate moves the fragment, in place when asked to replace, and is reported like any move", () => {
  const { transport, location } = startedBridge({}, "#/nowhere");
  transport.take();
  transport.deliver({ type: "navigate", route: "/", replace: true });
  transport.deliver({ type: "navigate", route: "/auth", replace: true });
  transport.deliver({ type: "navigate", route: "/c/9", replace: false });
  transport.deliver({ type: "navigate", route: "/c/9", replace: false });

  assert.deepEqual(location.moves, [
    { hash: "#/", replace: true },
    { hash: "#/auth", replace: true },
    { hash: "#/c/9", replace: false },
  ]);
  assert.deepEqual(
    transport.take().map((message) => (message.type === "route" ? message.path : message.type)),
    ["/", "/auth", "/c/9"],
  );
});
