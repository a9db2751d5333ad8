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

  /** A null value clears the slice; once nothing draws it any more, it is forgotten. */
  set(name: string, value: unknown): void {
    const slice = this.slice(name);
    slice.set(value);
    this.#forgetIfCleared(name, slice);
  }

  subscribe(name: string, listener: (value: unknown) => void): () => void {
    const slice = this.slice(name);
    const unsubscribe = slice.subscribe(listener);
    return () => {
      unsubscribe();
      this.#forgetIfCleared(name, slice);
    };
  }

  #forgetIfCleared(name: string, slice: Observable<unknown>): void {
    if (slice.value === null && !slice.observed && this.#slices.get(name) === slice) this.#slices.delete(name);
  }
}
