import { Bridge, type RequestHandler } from "../src/bridge/Bridge";
import type { ViewMessage } from "../src/bridge/Messages";
import { Router, type HashLocation } from "../src/bridge/Router";
import { Store } from "../src/bridge/Store";
import { ToastStack } from "../src/bridge/ToastStack";
import type { Transport, TransportEvents } from "../src/bridge/Transport";

/** A transport whose link the test opens, drops and feeds by hand. */
export class FakeTransport implements Transport {
  sent: ViewMessage[] = [];
  events: TransportEvents | null = null;

  start(events: TransportEvents): void {
    this.events = events;
  }

  send(jsonText: string): void {
    this.sent.push(JSON.parse(jsonText) as ViewMessage);
  }

  deliver(message: unknown): void {
    this.events?.message(typeof message === "string" ? message : JSON.stringify(message));
  }

  take(): ViewMessage[] {
    const sent = this.sent;
    this.sent = [];
    return sent;
  }
}

/** An address fragment that changes only when the test or the router moves it. */
export class FakeLocation implements HashLocation {
  hash = "";
  moves: { hash: string; replace: boolean }[] = [];
  #listener: (() => void) | null = null;

  assign(hash: string): void {
    this.moves.push({ hash, replace: false });
    this.go(hash);
  }

  replace(hash: string): void {
    this.moves.push({ hash, replace: true });
    this.go(hash);
  }

  onChange(listener: () => void): void {
    this.#listener = listener;
  }

  /** The user (or a link) changes the fragment. */
  go(hash: string): void {
    this.hash = hash;
    this.#listener?.();
  }
}

/** Animation frames that run only when the test paints. */
export class FakeFrames {
  #pending: (() => void)[] = [];

  request = (callback: () => void): void => {
    this.#pending.push(callback);
  };

  paint(): void {
    const callbacks = this.#pending;
    this.#pending = [];
    for (const callback of callbacks) callback();
  }
}

export function startedBridge(requests: Record<string, RequestHandler> = {}, hash = "") {
  const transport = new FakeTransport();
  const location = new FakeLocation();
  location.hash = hash;
  const frames = new FakeFrames();
  const store = new Store();
  const toasts = new ToastStack();
  const bridge = new Bridge({
    transport,
    store,
    toasts,
    router: new Router(location),
    requests,
    hello: () => ({ pageId: "p1", location: { scheme: "http", host: "127.0.0.1:5000" }, locale: "en-GB", timeZone: "UTC", sizeClass: "wide", humanVerified: false }),
    nextFrame: frames.request,
  });
  bridge.start();
  transport.events?.open();
  return { bridge, transport, location, frames, store, toasts };
}

/** Lets pending promise callbacks and I/O callbacks run. */
export function settle(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}
