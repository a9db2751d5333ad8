import { X } from "lucide-preact";
import { useEffect } from "preact/hooks";
import type { Toast } from "../bridge/Messages";
import { useObservable, useView } from "./ViewContext";
import styles from "./ToastArea.module.css";

function ToastCard({ toast, onDismiss }: { toast: Toast; onDismiss: () => void }) {
  useEffect(() => {
    const timer = setTimeout(onDismiss, toast.durationMs);
    return () => clearTimeout(timer);
  }, [toast]);
  return (
    <div class={`toast toast-${toast.variant}`} role={toast.variant === "destructive" ? "alert" : "status"}>
      <div class="toast-text">
        {toast.title && <p class="toast-title">{toast.title}</p>}
        {toast.description && <p class={`toast-description ${styles.description}`}>{toast.description}</p>}
        {toast.action && (
          <a class={`button small ${styles.action}`} href={`#${toast.action.route}`} onClick={onDismiss}>
            {toast.action.label}
          </a>
        )}
      </div>
      <button type="button" class="icon-button toast-close" aria-label="Dismiss notification" onClick={onDismiss}>
        <X size={16} aria-hidden="true" />
      </button>
    </div>
  );
}

/** The one place for the toasts of every page: bottom right. */
export function ToastArea() {
  const { toasts } = useView();
  const list = useObservable(toasts.list);
  return (
    <section class="toast-area" aria-label="Notifications">
      {list.map((toast) => (
        <ToastCard key={toast.id} toast={toast} onDismiss={() => toasts.dismiss(toast.id)} />
      ))}
    </section>
  );
}
