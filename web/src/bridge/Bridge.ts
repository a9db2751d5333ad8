import type { IntentArgs, IntentName, IntentPage } from "./contract";
import { errorText } from "./errorText";
import { FetchRelay } from "./FetchRelay";
import { parseCoreMessage, type Args, type CoreMessage, type Route, type ViewMessage } from "./Messages";
import { Observable } from "./Observable";
import type { Router } from "./Router";
import type { Store } from "./Store";
import type { ToastStack } from "./ToastStack";
import type { Transport } from "./Transport";

/** Answers a request of the core; a thrown error or a rejection is replied as its message. */
export type RequestHandler = (args: Args, id: number) => unknown;

export type HelloFields = Omit<Extract<ViewMessage, { type: "hello" }>, "type">;

export type ConnectionState = "connecting" | "open" | "reconnecting";

export interface BridgeOptions {
  transport: Transport;
  store: Store;
  toasts: ToastStack;
  router: Router;
  requests: Record<string, RequestHandler>;
  /** Where the view is and how it is laid out, as told in every hello. */
  hello: () => HelloFields;
  /** Runs a callback at the next animation frame. */
  nextFrame: (callback: () => void) => void;
}

/** The view's end of the bridge: applies what the core sends and tells the core what happens. */
export class Bridge {
  readonly store: Store;
  readonly toasts: ToastStack;
  readonly route: Observable<Route>;
  readonly connection = new Observable<ConnectionState>("connecting");
  readonly #options: BridgeOptions;
  readonly #fetches: FetchRelay;
  readonly #unacked = new Set<string>();
  #frameRequested = false;

  constructor(options: BridgeOptions) {
    this.#options = options;
    this.store = options.store;
    this.toasts = options.toasts;
    this.route = options.router.route;
    this.#fetches = new FetchRelay((message) => this.send(message));
  }

  start(): void {
    this.route.subscribe((route) => this.send({ type: "route", ...route }));
    this.#options.transport.start({
      open: () => {
        this.connection.set("open");
        this.sayHello();
        this.send({ type: "route", ...this.route.value });
      },
      message: (jsonText) => this.#receive(jsonText),
      down: () => {
        // A new link starts with no slice in flight and no request of the old one.
        this.connection.set("reconnecting");
        this.#unacked.clear();
        this.#fetches.cancelAll();
      },
    });
  }

  send(message: ViewMessage): void {
    if (this.connection.value === "open") this.#options.transport.send(JSON.stringify(message));
  }

  sayHello(): void {
    this.send({ type: "hello", ...this.#options.hello() });
  }

  intent<P extends IntentPage, N extends IntentName<P>>(page: P, name: N, ...args: IntentArgs<P, N>): void {
    this.send({ type: "intent", page, name, args: (args[0] ?? {}) as Args });
  }

  #receive(jsonText: string): void {
    const message = parseCoreMessage(jsonText);
    if (message) this.#apply(message);
  }

  #apply(message: CoreMessage): void {
    switch (message.type) {
      case "state":
        this.store.set(message.slice, message.value);
        this.#ackAfterFrame(message.slice);
        break;
      case "navigate":
        this.#options.router.navigate(message.route, message.replace);
        break;
      case "toast":
        this.toasts.push(message.toast);
        break;
      case "request":
        if (message.kind === "fetch") void this.#fetches.start(message.id, message.args);
        else this.#answer(message.id, message.kind, message.args);
        break;
      case "fetchCancel":
        this.#fetches.cancel(message.id);
        break;
    }
  }

  // The core keeps at most one state per slice in flight, so acking after the paint paces it to the display.
  #ackAfterFrame(slice: string): void {
    this.#unacked.add(slice);
    if (this.#frameRequested) return;
    this.#frameRequested = true;
    this.#options.nextFrame(() => {
      this.#frameRequested = false;
      const slices = [...this.#unacked];
      this.#unacked.clear();
      for (const name of slices) this.send({ type: "ack", slice: name });
    });
  }

  #answer(id: number, kind: string, args: Args): void {
    const handler = Object.hasOwn(this.#options.requests, kind) ? this.#options.requests[kind] : undefined;
    if (!handler) {
      this.send({ type: "reply", id, error: `Unknown request "${kind}"` });
      return;
    }
    // Called at once, not after a tick: a file chooser opens only while the message that asks for it is handled.
    let result: unknown;
    try {
      result = handler(args, id);
    } catch (error) {
      this.send({ type: "reply", id, error: errorText(error) });
      return;
    }
    Promise.resolve(result).then(
      (value) => this.send({ type: "reply", id, value: value ?? null }),
      (error: unknown) => this.send({ type: "reply", id, error: errorText(error) }),
    );
  }
}
