import type { Route } from "./Messages";
import { Observable } from "./Observable";

/** The address fragment of the window, where the routes live. */
export interface HashLocation {
  /** The fragment with its "#", or "" when there is none. */
  readonly hash: string;
  /** Moves to a fragment, adding a history entry. */
  assign(hash: string): void;
  /** Moves to a fragment in place of the current history entry. */
  replace(hash: string): void;
  onChange(listener: () => void): void;
}

/** "#/c/abc?q=hi" → { path: "/c/abc", query: { q: "hi" } }; no fragment is "/". */
export function parseRoute(hash: string): Route {
  const fragment = hash.startsWith("#") ? hash.slice(1) : hash;
  const mark = fragment.indexOf("?");
  const path = mark < 0 ? fragment : fragment.slice(0, mark);
  const search = mark < 0 ? "" : fragment.slice(mark + 1);
  return {
    path: path.startsWith("/") ? path : `/${path}`,
    query: Object.fromEntries(new URLSearchParams(search)),
  };
}

/** Follows the fragment and moves it when the core says so; the core decides what each route shows. */
export class Router {
  readonly route: Observable<Route>;
  readonly #location: HashLocation;

  constructor(location: HashLocation) {
    this.#location = location;
    this.route = new Observable(parseRoute(location.hash));
    location.onChange(() => this.route.set(parseRoute(location.hash)));
  }

  navigate(route: string, replace: boolean): void {
    const hash = `#${route}`;
    if (hash === this.#location.hash) return;
    if (replace) this.#location.replace(hash);
    else this.#location.assign(hash);
  }
}

export function browserHashLocation(): HashLocation {
  return {
    get hash() {
      return window.location.hash;
    },
    assign(hash) {
      window.location.hash = hash;
    },
    replace(hash) {
      window.location.replace(hash);
    },
    onChange(listener) {
      window.addEventListener("hashchange", listener);
    },
  };
}
