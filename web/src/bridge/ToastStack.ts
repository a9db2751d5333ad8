import type { Toast } from "./Messages";
import { Observable } from "./Observable";

/** The toasts on screen, oldest first; a toast with a known id replaces the earlier one. */
export class ToastStack {
  readonly list = new Observable<Toast[]>([]);

  push(toast: Toast): void {
    const others = this.list.value.filter((shown) => shown.id !== toast.id);
    this.list.set([...others, toast]);
  }

  dismiss(id: string): void {
    this.list.set(this.list.value.filter((shown) => shown.id !== id));
  }
}
