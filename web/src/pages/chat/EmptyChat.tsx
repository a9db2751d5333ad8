import { Bot } from "lucide-preact";
import type { ChatPageState } from "./ChatStates";
import { useChatIntent } from "./useChatIntent";

/** The conversation area before anything was asked: the greeting and the suggested prompts. */
export function EmptyChat({ empty }: { empty: NonNullable<ChatPageState["empty"]> }) {
  const intent = useChatIntent();
  return (
    <div class="chat-empty">
      <Bot class="chat-empty-icon" size={64} aria-hidden="true" />
      <h2 class="chat-empty-heading">{empty.heading}</h2>
      <p class="chat-empty-line">{empty.line}</p>
      <div class="chat-prompts">
        {empty.prompts.map((prompt, index) => (
          <button key={index} type="button" class="chat-prompt" onClick={() => intent("ask", { text: prompt })}>
            {prompt}
          </button>
        ))}
      </div>
    </div>
  );
}
