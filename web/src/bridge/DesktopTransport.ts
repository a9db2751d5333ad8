import type { Transport, TransportEvents } from "./Transport";

/** The desktop link: the shell's invocation object one way, `window.__tavrelReceive` the other. */
export class DesktopTransport implements Transport {
  readonly #invoke: { postMessage(jsonText: string): void };

  constructor(invoke: { postMessage(jsonText: string): void }) {
    this.#invoke = invoke;
  }

  start(events: TransportEvents): void {
    window.__tavrelReceive = (jsonText) => events.message(jsonText);
    events.open();
  }

  send(jsonText: string): void {
    this.#invoke.postMessage(jsonText);
  }
}
