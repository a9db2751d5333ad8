import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { bytesToBase64 } from "../src/bridge/FetchRelay";
import { settle, startedBridge } from "./fakes";

const realFetch = globalThis.fetch;
afterEach(() => {
  globalThis.fetch = realFetch;
});

/** A response whose body gives the chunks one by one, as the test releases them. */
function streamingFetch(chunks: string[], seen: { url?: string; init?: RequestInit }) {
  globalThis.fetch = async (url, init) => {
    seen.url = String(url);
    seen.init = init ?? {};
    const encoder = new TextEncoder();
    let next = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        if (next < chunks.length) controller.enqueue(encoder.encode(chunks[next++]));
        else controller.close();
      },
    });
    return new Response(body, { status: 201, statusText: "Created", headers: { "content-type": "text/event-stream" } });
  };
}

function base64Of(text: string): string {
  return Buffer.from(text).toString("base64");
}

test("a fetch request streams head, each chunk and end back to the core", async () => {
  const seen: { url?: string; init?: RequestInit } = {};
  streamingFetch(["data: a\n\n", "data: ü\n\n"], seen);
  const { transport } = startedBridge();
  transport.take();

  transport.deliver({
    type: "request",
    id: 5,
    kind: "fetch",
    args: {
      url: "https://api.example/api/ai/chat",
      method: "POST",
      headers: [["X-Appwrite-JWT", "t"]],
      body: '{"q":1}',
      credentials: "include",
    },
  });
  for (let i = 0; i < 5; i++) await settle();

  assert.equal(seen.url, "https://api.example/api/ai/chat");
  assert.equal(seen.init?.method, "POST");
  assert.equal(seen.init?.body, '{"q":1}');
  assert.equal(seen.init?.credentials, "include");
  assert.equal(seen.init?.redirect, "error", "a redirect is never followed");
  assert.deepEqual(seen.init?.headers, [["X-Appwrite-JWT", "t"]]);
  assert.deepEqual(transport.take(), [
    {
      type: "fetchHead",
      id: 5,
      status: 201,
      statusText: "Created",
      url: "",
      headers: [["content-type", "text/event-stream"]],
    },
    { type: "fetchChunk", id: 5, base64: base64Of("data: a\n\n") },
    { type: "fetchChunk", id: 5, base64: base64Of("data: ü\n\n") },
    { type: "fetchEnd", id: 5 },
  ]);
});

test("a request that cannot be made is reported as a fetch error", async () => {
  globalThis.fetch = () => Promise.reject(new TypeError("Failed to fetch"));
  const { transport } = startedBridge();
  transport.take();
  transport.deliver({ type: "request", id: 1, kind: "fetch", args: { url: "https://down.example/" } });
  await settle();
  assert.deepEqual(transport.take(), [{ type: "fetchError", id: 1, message: "Failed to fetch" }]);
});

test("a cancelled fetch is aborted and says nothing more", async () => {
  let signal: AbortSignal | undefined;
  globalThis.fetch = (_url, init) => {
    signal = init?.signal ?? undefined;
    return new Promise((_resolve, reject) => signal?.addEventListener("abort", () => reject(signal?.reason)));
  };
  const { transport } = startedBridge();
  transport.take();
  transport.deliver({ type: "request", id: 3, kind: "fetch", args: { url: "https://slow.example/" } });
  transport.deliver({ type: "fetchCancel", id: 3 });
  await settle();
  assert.equal(signal?.aborted, true);
  assert.deepEqual(transport.take(), []);
});

test("large chunks keep every byte in their Base64", () => {
  const bytes = new Uint8Array(200000).map((_, i) => (i * 31) % 256);
  assert.equal(bytesToBase64(bytes), Buffer.from(bytes).toString("base64"));
});
