import type { InteractionCardView } from "./ChatStates";
import { useChatIntent } from "./useChatIntent";

/** The agent's request for input: a confirmation or a quick question with ready-made answers. */
export function InteractionCard({ card }: { card: InteractionCardView }) {
  const intent = useChatIntent();
  return (
    <section class={`chat-card interaction-card`} aria-label={card.title}>
      <h3 class="chat-card-title">{card.title}</h3>
      <p class="chat-card-text">{card.question}</p>
      {card.options.length > 0 && (
        <div class="chat-card-actions">
          {card.options.map((option, index) => (
            <button key={index} type="button" class="button" onClick={() => intent("interactionOption", { text: option })}>
              {option}
            </button>
          ))}
        </div>
      )}
    </section>
  );
}
