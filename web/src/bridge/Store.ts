import { Observable } from "./Observable";

/** The view states the core has sent, by slice name; a slice's new value replaces the old one whole. */
export class Store {
  readonly #slices = new Map<string, Observable<unknown>>();

  slice(name: string): Observable<unknown> {
    let slice = this.#slices.get(name);
    if (!slice) {
      slice = new Observable<unknown>(undefined);
      this.#slices.set(name, slice);
    }
    return slice;
  }

  get(name: string): unknown {
    return this.#slices.get(name)?.value;
  }

  set(name: string, value: unknown): void {
    this.slice(name).set(value);
  }

  subscribe(name: string, listener: (value: unknown) => void): () => void {
    return this.slice(name).subscribe(listener);
  }
}
