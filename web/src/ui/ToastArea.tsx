import { X } from "lucide-preact";
import { useEffect } from "preact/hooks";
import type { Toast, ToastVariant } from "../bridge/Messages";
import { useObservable, useView } from "./ViewContext";
import styles from "./ToastArea.module.css";
import { classes } from "./classes";
import { texts } from "./texts";

const variantClass: Record<ToastVariant, string | undefined> = {
  default: undefined,
  destructive: styles.toastDestructive,
  success: styles.toastSuccess,
};

function ToastCard({ toast, onDismiss }: { toast: Toast; onDismiss: () => void }) {
  useEffect(() => {
    const timer = setTimeout(onDismiss, toast.durationMs);
    return () => clearTimeout(timer);
  }, [toast]);
  return (
    <div class={classes(styles.toast, variantClass[toast.variant])} role={toast.variant === "destructive" ? "alert" : "status"}>
      <div class={styles.toastText}>
        {toast.title && <p class={styles.toastTitle}>{toast.title}</p>}
        {toast.description && <p class={styles.toastDescription}>{toast.description}</p>}
        {toast.action && (
          <a class={`button ${styles.toastAction}`} href={`#${toast.action.route}`} onClick={onDismiss}>
            {toast.action.label}
          </a>
        )}
      </div>
      <button type="button" class={`icon-button ${styles.toastClose}`} aria-label={texts.toastArea.dismiss} onClick={onDismiss}>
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
    <section class={styles.toastArea} aria-label={texts.toastArea.area}>
      {list.map((toast) => (
        <ToastCard key={toast.id} toast={toast} onDismiss={() => toasts.dismiss(toast.id)} />
      ))}
    </section>
  );
}
