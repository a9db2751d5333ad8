import { errorText } from "./errorText";
import type { Args, ViewMessage } from "./Messages";

const credentialModes: readonly string[] = ["omit", "same-origin", "include"];

/** Base64 of bytes, built in slices so that large chunks stay within the argument limits of a call. */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let start = 0; start < bytes.length; start += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(start, start + 0x8000));
  }
  return btoa(binary);
}

function requestInit(args: Args, signal: AbortSignal): RequestInit {
  // A redirect is never followed: the core's HTTP service checks each hop against the allowlist,
  // and this fetch would carry the same credential to wherever a server points it.
  const init: RequestInit = { signal, redirect: "error" };
  if (typeof args["method"] === "string") init.method = args["method"];
  if (args["headers"] !== undefined && args["headers"] !== null) init.headers = args["headers"] as HeadersInit;
  if (typeof args["body"] === "string") init.body = args["body"];
  const credentials = args["credentials"];
  if (typeof credentials === "string" && credentialModes.includes(credentials)) {
    init.credentials = credentials as RequestCredentials;
  }
  return init;
}

/**
 * The core's fallback transport: runs a request with the web view's own fetch and streams the
 * answer back as head, chunks as they are read, and end (or an error).
 */
export class FetchRelay {
  readonly #send: (message: ViewMessage) => void;
  readonly #running = new Map<number, AbortController>();

  constructor(send: (message: ViewMessage) => void) {
    this.#send = send;
  }

  async start(id: number, args: Args): Promise<void> {
    const controller = new AbortController();
    this.#running.set(id, controller);
    // Once cancelled, the core has forgotten the request: nothing more is said about it.
    const emit = (message: ViewMessage) => {
      if (!controller.signal.aborted) this.#send(message);
    };
    try {
      const response = await fetch(String(args["url"] ?? ""), requestInit(args, controller.signal));
      emit({
        type: "fetchHead",
        id,
        status: response.status,
        statusText: response.statusText,
        url: response.url,
        headers: [...response.headers],
      });
      const reader = response.body?.getReader();
      if (reader) {
        for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
          emit({ type: "fetchChunk", id, base64: bytesToBase64(chunk.value) });
        }
      }
      emit({ type: "fetchEnd", id });
    } catch (error) {
      emit({ type: "fetchError", id, message: errorText(error) });
    } finally {
      this.#running.delete(id);
    }
  }

  cancel(id: number): void {
    this.#running.get(id)?.abort();
  }

  cancelAll(): void {
    for (const controller of this.#running.values()) controller.abort();
  }
}
