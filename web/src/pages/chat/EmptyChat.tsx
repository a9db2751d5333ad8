import { Bot } from "lucide-preact";
import type { ChatPageState } from "./ChatStates";
import { useChatIntent } from "./useChatIntent";
import styles from "./ChatPage.module.css";

/** The conversation area before anything was asked: the greeting and the suggested prompts. */
export function EmptyChat({ empty }: { empty: NonNullable<ChatPageState["empty"]> }) {
  const intent = useChatIntent();
  return (
    <div class="chat-empty">
      <Bot class={styles.chatEmptyIcon} size={64} aria-hidden="true" />
      <h2 class={styles.chatEmptyHeading}>{empty.heading}</h2>
      <p class={styles.chatEmptyLine}>{empty.line}</p>
      <div class={styles.chatPrompts}>
        {empty.prompts.map((prompt, index) => (
          <button key={index} type="button" class={styles.chatPrompt} onClick={() => intent("ask", { text: prompt })}>
            {prompt}
          </button>
        ))}
      </div>
    </div>
  );
}
