import { Bot, Plus } from "lucide-preact";
import type { ChatPageState } from "./ChatStates";
import { useChatIntent } from "./useChatIntent";

const modes = [
  { mode: "agent", label: "Agent", tooltip: "Multi-step investigation with tools" },
  { mode: "chat", label: "Chat", tooltip: "Single-pass answer" },
] as const;

/** The chat's header: the title on wide windows, the session's tokens, the mode toggle and New Chat. */
export function ChatHeader({ header }: { header: ChatPageState["header"] }) {
  const intent = useChatIntent();
  return (
    <header class="chat-header">
      <div class="chat-title">
        <Bot size={20} aria-hidden="true" />
        <h1>Tavrel Agent</h1>
      </div>
      <div class="chat-header-end">
        {header.tokensText && (
          <span class="chat-tokens" title="Tokens used in this session">
            {header.tokensText}
          </span>
        )}
        <div class="mode-toggle" role="group" aria-label="Mode">
          {modes.map(({ mode, label, tooltip }) => (
            <button
              key={mode}
              type="button"
              class={header.mode === mode ? "mode-button active" : "mode-button"}
              title={tooltip}
              aria-pressed={header.mode === mode}
              onClick={() => intent("mode", { mode })}
            >
              {label}
            </button>
          ))}
        </div>
        <button type="button" class="button new-chat" title="New chat" aria-label="New chat" onClick={() => intent("newChat")}>
          <Plus size={16} aria-hidden="true" />
          <span class="new-chat-label">New Chat</span>
        </button>
      </div>
    </header>
  );
}
