import { Copy, ExternalLink } from "lucide-preact";
import type { MessageView } from "./ChatStates";
import { DatasetCard } from "./DatasetCard";
import { onAnswerActivate } from "./answerJumps";
import { MessageFrame } from "./MessageFrame";
import { RichResponseBox } from "./RichResponseBox";
import { useChatIntent } from "./useChatIntent";
import styles from "./ChatPage.module.css";
import { texts } from "../../ui/texts";

interface ChatMessageRowProps {
  message: MessageView;
  index: number;
}

/** One message: assistant answers as the core's sanitised HTML, user words as plain text. */
export function ChatMessageRow({ message, index }: ChatMessageRowProps) {
  const intent = useChatIntent();
  const assistant = message.role === "assistant";
  const actions = assistant && (
    <>
      <button type="button" class={`icon-button ${styles.small}`} title={texts.chatMessage.copy} aria-label={texts.chatMessage.copy} onClick={() => intent("copy", { index })}>
        <Copy size={14} aria-hidden="true" />
      </button>
      <button
        type="button"
        class={`icon-button ${styles.small}`}
        title={texts.chatMessage.openInPortal}
        aria-label={texts.chatMessage.openInPortal}
        onClick={() => intent("openPortal")}
      >
        <ExternalLink size={14} aria-hidden="true" />
      </button>
    </>
  );
  return (
    <MessageFrame role={message.role} error={message.error} actions={actions} rowClass={styles.historyRow}>
      {assistant ? (
        // The only HTML the view inserts: the core renders the Markdown and removes raw HTML and unsafe links.
        <div
          class={`markdown ${styles.messageBody}`}
          onClick={onAnswerActivate}
          onKeyDown={onAnswerActivate}
          dangerouslySetInnerHTML={{ __html: message.html ?? "" }}
        />
      ) : (
        <p class={`${styles.messageText} ${styles.messageBody}`}>{message.text ?? ""}</p>
      )}
      {message.sources.length > 0 && (
        <ul class={styles.sourceChips} aria-label={texts.chatMessage.sources}>
          {message.sources.map((source, sourceIndex) => (
            <li key={sourceIndex} class="source-chip" title={source.name}>
              {source.name}
            </li>
          ))}
        </ul>
      )}
      {message.datasetCard && <DatasetCard card={message.datasetCard} />}
      {message.rich && <RichResponseBox rich={message.rich} />}
      {assistant && message.footer && <p class="message-footer">{message.footer}</p>}
    </MessageFrame>
  );
}
