import { Bot, Plus } from "lucide-preact";
import type { ChatPageState } from "./ChatStates";
import { useChatIntent } from "./useChatIntent";
import { classes } from "../../ui/classes";
import styles from "./ChatPage.module.css";
import { texts } from "../../ui/texts";

const modes = [
  { mode: "agent", label: texts.chatHeader.agentMode, tooltip: texts.chatHeader.agentModeTooltip },
  { mode: "chat", label: texts.chatHeader.chatMode, tooltip: texts.chatHeader.chatModeTooltip },
] as const;

/** The chat's header: the title on wide windows, the session's tokens, the mode toggle and New Chat. */
export function ChatHeader({ header }: { header: ChatPageState["header"] }) {
  const intent = useChatIntent();
  return (
    <header class={styles.chatHeader}>
      <div class={styles.chatTitle}>
        <Bot size={20} aria-hidden="true" />
        <h1>{texts.common.productName}</h1>
      </div>
      <div class={styles.chatHeaderEnd}>
        {header.tokensText && (
          <span class="chat-tokens" title={texts.chatHeader.tokensTooltip}>
            {header.tokensText}
          </span>
        )}
        <div class={styles.modeToggle} role="group" aria-label={texts.chatHeader.modes}>
          {modes.map(({ mode, label, tooltip }) => (
            <button
              key={mode}
              type="button"
              class={classes(styles.modeButton, header.mode === mode && styles.active)}
              title={tooltip}
              aria-pressed={header.mode === mode}
              onClick={() => intent("mode", { mode })}
            >
              {label}
            </button>
          ))}
        </div>
        <button type="button" class={`button ${styles.newChat}`} title={texts.chatHeader.newChatTooltip} aria-label={texts.chatHeader.newChatTooltip} onClick={() => intent("newChat")}>
          <Plus size={16} aria-hidden="true" />
          <span class={styles.newChatLabel}>{texts.chatHeader.newChat}</span>
        </button>
      </div>
    </header>
  );
}
