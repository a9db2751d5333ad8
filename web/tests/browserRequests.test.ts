import assert from "node:assert/strict";
import { test } from "node:test";
import { browserRequests, maxHandedOverBytes, registerDrop, uploadContentType } from "../src/bridge/BrowserRequests";
import { pageId } from "../src/bridge/pageId";

const posted: string[] = [];
const bodies: unknown[] = [];
const types: string[] = [];
const stored = new Map<string, string>();
Object.assign(globalThis, {
  fetch: async (url: string, init: RequestInit) => {
    posted.push(url);
    bodies.push(init.body);
    types.push(new Headers(init.headers).get("Content-Type") ?? "");
    return { ok: true, status: 200 };
  },
  window: {
    sessionStorage: { setItem: (key: string, value: string) => stored.set(key, value) },
  },
});

const requests = browserRequests();

test("a drop is handed over once, without the bytes of a file above 20 MiB", async () => {
  const small = new File(["a,b\n1,2\n"], "small.csv", { type: "text/csv" });
  const large = new File([new Uint8Array(maxHandedOverBytes + 1)], "large.pdf", { type: "application/pdf" });
  const exact = new File([new Uint8Array(maxHandedOverBytes)], "exact.bin");
  const dropId = registerDrop([small, large, exact]);
  assert.notEqual(registerDrop([]), dropId);

  const listed = await requests["takeDroppedFiles"]!({ dropId }, 7);
  assert.deepEqual(listed, [
    { name: "small.csv", type: "text/csv", size: 8 },
    { name: "large.pdf", type: "application/pdf", size: maxHandedOverBytes + 1 },
    { name: "exact.bin", type: "", size: maxHandedOverBytes },
  ]);
  assert.match(pageId, /^[0-9a-f]{32}$/);
  assert.deepEqual(posted, [`/__bridge/file?page=${pageId}&id=7&index=0`, `/__bridge/file?page=${pageId}&id=7&index=2`]);
  // The bytes go as an ArrayBuffer: a File or Blob body is what the desktop shell cannot read.
  assert.ok(bodies.every((body) => body instanceof ArrayBuffer));
  assert.equal(new TextDecoder().decode(bodies[0] as ArrayBuffer), "a,b\n1,2\n");
  assert.deepEqual(types, [uploadContentType, uploadContentType]);

  posted.length = 0;
  assert.deepEqual(await requests["takeDroppedFiles"]!({ dropId }, 8), []);
  assert.deepEqual(await requests["takeDroppedFiles"]!({ dropId: "1" }, 9), []);
  assert.deepEqual(posted, []);
});

test("the core's session storage writes reach the window's session storage", () => {
  assert.equal(requests["sessionStorageSet"]!({ key: "tavrel_human_verified", value: "1" }, 1), null);
  assert.equal(stored.get("tavrel_human_verified"), "1");
});
