import { ArrowRight, CircleHelp, X } from "lucide-preact";
import { useState } from "preact/hooks";
import type { DecisionCardView } from "./ChatStates";
import { isPlainEnter } from "./plainEnter";
import { useChatIntent } from "./useChatIntent";

function optionClass(option: DecisionCardView["options"][number]): string {
  if (option.cancel) return "decision-option cancel";
  return option.suggested ? "decision-option suggested" : "decision-option";
}

/** The decision the user must take before the chat acts. */
export function DecisionCard({ card }: { card: DecisionCardView }) {
  const intent = useChatIntent();
  const [reply, setReply] = useState("");
  const sendReply = () => {
    const text = reply.trim();
    if (!text || card.disabled) return;
    intent("decide", { id: text, label: text });
    setReply("");
  };
  return (
    <section class="chat-card decision-card" aria-labelledby="decision-heading">
      <div class="decision-head">
        <CircleHelp class="decision-icon" size={18} aria-hidden="true" />
        <h3 id="decision-heading" class="decision-heading">
          Needs your decision
        </h3>
        <button
          type="button"
          class="icon-button small"
          title="Dismiss"
          aria-label="Dismiss decision"
          onClick={() => intent("dismissDecision")}
        >
          <X size={14} aria-hidden="true" />
        </button>
      </div>
      <p class="decision-question">{card.question}</p>
      {card.detail && <p class="chat-card-text">{card.detail}</p>}
      <div class="decision-options">
        {card.options.map((option, index) => (
          <button
            key={index}
            type="button"
            class={optionClass(option)}
            disabled={card.disabled}
            onClick={() => intent("decide", { id: option.id, label: option.label })}
          >
            <span class="decision-option-text">
              <span class="decision-option-label">{option.label}</span>
              {option.description && <span class="decision-option-description">{option.description}</span>}
            </span>
            <ArrowRight size={16} aria-hidden="true" />
          </button>
        ))}
      </div>
      {card.allowFreeText && (
        <div class="decision-reply">
          <textarea
            class="text-input decision-reply-input"
            rows={1}
            placeholder="Or tell me what you'd prefer…"
            aria-label="Answer in your own words"
            value={reply}
            onInput={(event) => setReply(event.currentTarget.value)}
            onKeyDown={(event) => {
              if (!isPlainEnter(event)) return;
              event.preventDefault();
              sendReply();
            }}
          />
          <button type="button" class="button primary" disabled={card.disabled || !reply.trim()} onClick={sendReply}>
            Reply
          </button>
        </div>
      )}
    </section>
  );
}
