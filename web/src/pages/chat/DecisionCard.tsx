import { ArrowRight, CircleHelp, X } from "lucide-preact";
import { useState } from "preact/hooks";
import type { DecisionCardView } from "./ChatStates";
import { isPlainEnter } from "./plainEnter";
import { useChatIntent } from "./useChatIntent";
import { classes } from "../../ui/classes";
import styles from "./ChatPage.module.css";

function optionClass(option: DecisionCardView["options"][number]): string {
  return classes(styles.decisionOption, option.cancel ? styles.cancel : option.suggested && styles.suggested);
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
    <section class={`chat-card decision-card`} aria-labelledby="decision-heading">
      <div class={styles.decisionHead}>
        <CircleHelp class={styles.decisionIcon} size={18} aria-hidden="true" />
        <h3 id="decision-heading" class={styles.decisionHeading}>
          Needs your decision
        </h3>
        <button
          type="button"
          class={`icon-button ${styles.small}`}
          title="Dismiss"
          aria-label="Dismiss decision"
          onClick={() => intent("dismissDecision")}
        >
          <X size={14} aria-hidden="true" />
        </button>
      </div>
      <p class={styles.decisionQuestion}>{card.question}</p>
      {card.detail && <p class="chat-card-text">{card.detail}</p>}
      <div class={styles.decisionOptions}>
        {card.options.map((option, index) => (
          <button
            key={index}
            type="button"
            class={optionClass(option)}
            disabled={card.disabled}
            onClick={() => intent("decide", { id: option.id, label: option.label })}
          >
            <span class={styles.decisionOptionText}>
              <span class={styles.decisionOptionLabel}>{option.label}</span>
              {option.description && <span class={styles.decisionOptionDescription}>{option.description}</span>}
            </span>
            <ArrowRight size={16} aria-hidden="true" />
          </button>
        ))}
      </div>
      {card.allowFreeText && (
        <div class={styles.decisionReply}>
          <textarea
            class={`text-input ${styles.decisionReplyInput}`}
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
