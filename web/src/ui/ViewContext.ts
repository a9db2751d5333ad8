import { createContext } from "preact";
import { useContext, useLayoutEffect, useReducer } from "preact/hooks";
import type { ConnectionState } from "../bridge/Bridge";
import type { IntentArgs, IntentName, IntentPage, SliceName, Slices } from "../bridge/contract";
import type { Route } from "../bridge/Messages";
import type { Observable } from "../bridge/Observable";
import type { Store } from "../bridge/Store";
import type { ToastStack } from "../bridge/ToastStack";

/** What the components see of the bridge: the states to draw and the way to send intents. */
export interface View {
  readonly store: Store;
  readonly toasts: ToastStack;
  readonly route: Observable<Route>;
  readonly connection: Observable<ConnectionState>;
  intent<P extends IntentPage, N extends IntentName<P>>(page: P, name: N, ...args: IntentArgs<P, N>): void;
}

export const ViewContext = createContext<View | null>(null);

export function useView(): View {
  const view = useContext(ViewContext);
  if (!view) throw new Error("useView outside ViewContext");
  return view;
}

/** The current value, drawn again whenever it is replaced. */
export function useObservable<T>(observable: Observable<T>): T {
  const [, redraw] = useReducer((count: number) => count + 1, 0);
  useLayoutEffect(() => observable.subscribe(() => redraw(undefined)), [observable]);
  return observable.value;
}

/** The slice's latest value from the core; undefined until the core has sent one. */
export function useSlice<K extends SliceName>(name: K): Slices[K] | undefined {
  const { store } = useView();
  const [, redraw] = useReducer((count: number) => count + 1, 0);
  // Through the store, which forgets a cleared slice once nothing draws it.
  useLayoutEffect(() => store.subscribe(name, () => redraw(undefined)), [store, name]);
  return store.get(name) as Slices[K] | undefined;
}
