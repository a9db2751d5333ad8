import { Bot, Plus } from "lucide-preact";
import type { ChatPageState } from "./ChatStates";
import { useChatIntent } from "./useChatIntent";
import { classes } from "../../ui/classes";
import styles from "./ChatPage.module.css";

const modes = [
  { mode: "agent", label: "Agent", tooltip: "Multi-step investigation with tools" },
  { mode: "chat", label: "Chat", tooltip: "Single-pass answer" },
] as const;

/** The chat's header: the title on wide windows, the session's tokens, the mode toggle and New Chat. */
export function ChatHeader({ header }: { header: ChatPageState["header"] }) {
  const intent = useChatIntent();
  return (
    <header class={styles.chatHeader}>
      <div class={styles.chatTitle}>
        <Bot size={20} aria-hidden="true" />
        <h1>Tavrel Agent</h1>
      </div>
      <div class={styles.chatHeaderEnd}>
        {header.tokensText && (
          <span class="chat-tokens" title="Tokens used in this session">
            {header.tokensText}
          </span>
        )}
        <div class={styles.modeToggle} role="group" aria-label="Mode">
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
        <button type="button" class={`button ${styles.newChat}`} title="New chat" aria-label="New chat" onClick={() => intent("newChat")}>
          <Plus size={16} aria-hidden="true" />
          <span class={styles.newChatLabel}>New Chat</span>
        </button>
      </div>
    </header>
  );
}
