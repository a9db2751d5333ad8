import { ArrowUp, File, Paperclip, ShieldCheck, Square, X } from "lucide-preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { HumanCheckWidget } from "../../ui/HumanCheckWidget";
import type { ChatPageState } from "./ChatStates";
import { isPlainEnter } from "./plainEnter";
import { useChatIntent } from "./useChatIntent";
import styles from "./ChatPage.module.css";

/** The human check, the staged files, the text box with attach and Send or Stop, and the note under them. */
export function Composer({ composer }: { composer: ChatPageState["composer"] }) {
  const intent = useChatIntent();
  const [text, setText] = useState(composer.input);
  const box = useRef<HTMLTextAreaElement>(null);
  const focusedBeforeSending = useRef(false);

  // The core replaces the text only when it bumps the revision (cleared by a send, set by a hand-off).
  useEffect(() => setText(composer.input), [composer.inputRevision]);
  // The box is disabled while sending, which takes the focus away: it comes back when the send ends.
  useLayoutEffect(() => {
    if (composer.sending) focusedBeforeSending.current = focusedBeforeSending.current || document.activeElement === box.current;
    else if (focusedBeforeSending.current) {
      focusedBeforeSending.current = false;
      box.current?.focus();
    }
  }, [composer.sending]);

  return (
    <footer class={styles.composer}>
      <div class={styles.chatColumn}>
        {composer.humanCheck && (
          <div class="composer-check">
            <ShieldCheck class="check-icon" size={20} aria-hidden="true" />
            <div class={styles.composerCheckText}>
              <p class={styles.composerCheckTitle}>Verify you're human</p>
              <p class="chat-card-text">Complete the quick check to start chatting with Tavrel Agent.</p>
            </div>
            <div class="human-check-slot">
              <HumanCheckWidget page="chat" check={composer.humanCheck} />
            </div>
          </div>
        )}
        {composer.staged.length > 0 && (
          <ul class={styles.stagedChips} aria-label="Attached files">
            {composer.staged.map((file, index) => (
              <li key={`${index}:${file.name}`} class="staged-chip">
                <File size={14} aria-hidden="true" />
                <span class="staged-name" title={file.name}>
                  {file.name}
                </span>
                <span class={styles.stagedSize}>{file.sizeText}</span>
                <button
                  type="button"
                  class={`icon-button ${styles.tiny}`}
                  title="Remove"
                  aria-label={`Remove ${file.name}`}
                  onClick={() => intent("removeStaged", { index })}
                >
                  <X size={12} aria-hidden="true" />
                </button>
              </li>
            ))}
          </ul>
        )}
        <div class={styles.composerRow}>
          <button
            type="button"
            class={`icon-button ${styles.composerAttach}`}
            title="Attach files"
            aria-label="Attach files"
            disabled={composer.busy}
            onClick={() => intent("attach")}
          >
            <Paperclip size={18} aria-hidden="true" />
          </button>
          <textarea
            ref={box}
            class="composer-input"
            rows={1}
            aria-label="Message"
            placeholder="Message Tavrel... (drag files here)"
            disabled={composer.sending}
            value={text}
            onInput={(event) => {
              setText(event.currentTarget.value);
              intent("input", { text: event.currentTarget.value });
            }}
            onKeyDown={(event) => {
              if (!isPlainEnter(event)) return;
              event.preventDefault();
              intent("send");
            }}
          />
          {composer.busy ? (
            <button
              type="button"
              class={`button primary ${styles.composerSend}`}
              title="Stop"
              aria-label="Stop"
              onClick={() => intent("stop")}
            >
              <Square size={16} aria-hidden="true" />
            </button>
          ) : (
            <button
              type="button"
              class={`button primary ${styles.composerSend}`}
              title="Send"
              aria-label="Send"
              disabled={!composer.canSend}
              onClick={() => intent("send")}
            >
              <ArrowUp size={18} aria-hidden="true" />
            </button>
          )}
        </div>
        <p class={styles.composerNote}>Answers come from your live workspace. External actions require approval.</p>
      </div>
    </footer>
  );
}
