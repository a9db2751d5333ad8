import type { Transport, TransportEvents } from "./Transport";

const firstRetryMs = 500;
const longestRetryMs = 10000;

/** The web host link: a WebSocket to the page's own origin, opened again with backoff when it drops. */
export class WebSocketTransport implements Transport {
  readonly #url: string;
  #events: TransportEvents | null = null;
  #socket: WebSocket | null = null;
  #failures = 0;

  constructor(url: string) {
    this.#url = url;
  }

  start(events: TransportEvents): void {
    this.#events = events;
    this.#connect();
  }

  send(jsonText: string): void {
    if (this.#socket?.readyState === WebSocket.OPEN) this.#socket.send(jsonText);
  }

  #connect(): void {
    const socket = new WebSocket(this.#url);
    this.#socket = socket;
    socket.onopen = () => {
      this.#failures = 0;
      this.#events?.open();
    };
    socket.onmessage = (event) => {
      if (typeof event.data === "string") this.#events?.message(event.data);
    };
    socket.onclose = () => {
      this.#socket = null;
      this.#events?.down();
      const delay = Math.min(firstRetryMs * 2 ** this.#failures, longestRetryMs);
      this.#failures += 1;
      setTimeout(() => this.#connect(), delay);
    };
  }
}
