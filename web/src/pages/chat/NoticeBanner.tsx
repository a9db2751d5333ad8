import { TriangleAlert, X } from "lucide-preact";
import { useChatIntent } from "./useChatIntent";
import styles from "./ChatPage.module.css";

/** The amber strip that shows the chat's notice until it is dismissed. */
export function NoticeBanner({ notice }: { notice: string }) {
  const intent = useChatIntent();
  return (
    <div class="chat-notice" role="alert">
      <TriangleAlert size={16} aria-hidden="true" />
      <p class={styles.chatNoticeText}>{notice}</p>
      <button
        type="button"
        class={`icon-button ${styles.small}`}
        title="Dismiss"
        aria-label="Dismiss"
        onClick={() => intent("dismissNotice")}
      >
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
