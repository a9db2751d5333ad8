// A browser document for component tests (happy-dom), and a view whose store the test fills
// and whose intents it reads.
import { Window } from "happy-dom";
import type { ComponentChildren } from "preact";
import { render } from "preact";
import { act } from "preact/test-utils";
import type { ConnectionState } from "../src/bridge/Bridge";
import type { Args, Route } from "../src/bridge/Messages";
import { Observable } from "../src/bridge/Observable";
import { Store } from "../src/bridge/Store";
import { ToastStack } from "../src/bridge/ToastStack";
import { ViewContext, type View } from "../src/ui/ViewContext";

const browser = new Window({ url: "http://127.0.0.1:5000/" });
Object.assign(globalThis, {
  window: browser,
  document: browser.document,
  navigator: browser.navigator,
  Node: browser.Node,
  HTMLElement: browser.HTMLElement,
  Event: browser.Event,
  requestAnimationFrame: browser.requestAnimationFrame.bind(browser),
  cancelAnimationFrame: browser.cancelAnimationFrame.bind(browser),
  getComputedStyle: browser.getComputedStyle.bind(browser),
  ResizeObserver: browser.ResizeObserver,
});
/** The elements scrolled into view, with how; the test document has no layout to scroll. */
export const scrolled: { element: Element; options: unknown }[] = [];
Object.assign(browser.HTMLElement.prototype, {
  scrollIntoView(this: Element, options: unknown) {
    scrolled.push({ element: this, options });
  },
});

export interface SentIntent {
  page: string;
  name: string;
  args: Args;
}

export interface Mounted {
  root: HTMLElement;
  store: Store;
  intents: SentIntent[];
  /** Replaces a slice as the core would, and lets the view redraw. */
  set(slice: string, value: unknown): void;
  /** Runs a user action and lets the view redraw and run its effects. */
  act(action: () => void): void;
  unmount(): void;
}

/** Draws `ui` with the given slices in the store. */
export function mount(ui: ComponentChildren, slices: Record<string, unknown> = {}): Mounted {
  const store = new Store();
  for (const [name, value] of Object.entries(slices)) store.set(name, value);
  const intents: SentIntent[] = [];
  const view: View = {
    store,
    toasts: new ToastStack(),
    route: new Observable<Route>({ path: "/", query: {} }),
    connection: new Observable<ConnectionState>("open"),
    intent: (page, name, ...args) => intents.push({ page, name, args: (args[0] ?? {}) as Args }),
  };
  const root = document.createElement("div");
  document.body.append(root);
  act(() => render(<ViewContext.Provider value={view}>{ui}</ViewContext.Provider>, root));
  return {
    root,
    store,
    intents,
    set: (slice, value) => act(() => store.set(slice, value)),
    act: (action) => act(action),
    unmount: () => {
      act(() => render(null, root));
      root.remove();
    },
  };
}

export function click(element: Element | null): void {
  if (!element) throw new Error("nothing to click");
  act(() => (element as HTMLElement).click());
}

/** Types into a text box: sets its value and raises the input event. */
export function type(element: Element | null, value: string): void {
  if (!element) throw new Error("nothing to type into");
  act(() => {
    (element as HTMLInputElement).value = value;
    element.dispatchEvent(new browser.Event("input", { bubbles: true }) as unknown as Event);
  });
}

/** Presses a key in an element; true when the view took over the key (prevented its default). */
export function press(element: Element | null, key: string, init: { shiftKey?: boolean } = {}): boolean {
  if (!element) throw new Error("nothing to press a key in");
  const event = new browser.KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
  act(() => {
    element.dispatchEvent(event as unknown as Event);
  });
  return event.defaultPrevented;
}

/** A drag event as a browser raises it while files (or text) are dragged. */
export function drag(element: Element, type: string, files: File[] | null): Event {
  const event = new browser.Event(type, { bubbles: true, cancelable: true }) as unknown as Event;
  Object.defineProperty(event, "dataTransfer", {
    value: files ? { types: ["Files"], files, dropEffect: "none" } : { types: ["text/plain"], files: [], dropEffect: "none" },
  });
  act(() => {
    element.dispatchEvent(event);
  });
  return event;
}

/** The texts of the elements that match, trimmed. */
export function texts(root: ParentNode, selector: string): string[] {
  return Array.from(root.querySelectorAll(selector), (element) => element.textContent?.trim() ?? "");
}
