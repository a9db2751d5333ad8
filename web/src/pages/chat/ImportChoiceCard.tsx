import { FileText, LoaderCircle, X } from "lucide-preact";
import type { ImportChoiceView } from "./ChatStates";
import { useChatIntent } from "./useChatIntent";
import styles from "./ChatPage.module.css";

type Choice = "analytics" | "knowledge" | "feed";

/** The card that asks how staged files should be used; nothing is saved until Import. */
export function ImportChoiceCard({ card }: { card: ImportChoiceView }) {
  const intent = useChatIntent();
  const choice = (name: Choice, label: string) => (
    <label class={styles.importChoice}>
      <input
        type="checkbox"
        checked={card[name]}
        disabled={card.busy}
        onChange={(event) => intent("importToggle", { choice: name, value: event.currentTarget.checked })}
      />
      {label}
    </label>
  );
  return (
    <section class={`chat-card import-card`} aria-label={card.heading}>
      <h3 class="chat-card-title">{card.heading}</h3>
      <p class="chat-card-text">{card.subtitle}</p>
      {card.questionLine && (
        <p class={styles.importQuestion} title={card.questionLine}>
          {card.questionLine}
        </p>
      )}
      <ul class={styles.importFiles}>
        {card.files.map((file, index) => (
          <li key={index} class={styles.importFile}>
            <FileText size={16} aria-hidden="true" />
            <span class={styles.importFileText}>
              <span class={styles.importFileName} title={file.name}>
                {file.name}
              </span>
              <span class={styles.importFileDetail}>{file.detail}</span>
              {file.error && <span class={styles.importFileError}>{file.error}</span>}
            </span>
            <button
              type="button"
              class={`icon-button ${styles.small}`}
              title="Remove"
              aria-label={`Remove ${file.name}`}
              disabled={card.busy}
              onClick={() => intent("importRemoveFile", { index })}
            >
              <X size={14} aria-hidden="true" />
            </button>
          </li>
        ))}
      </ul>
      {card.detectedFields && (
        <p class={styles.importFields}>
          <span class={styles.importFieldsLabel}>Detected fields</span>
          {card.detectedFields.names.map((name, index) => (
            <span key={index} class={styles.importFieldName}>
              {name}
            </span>
          ))}
          {card.detectedFields.more && <span class={styles.importFieldMore}>{card.detectedFields.more}</span>}
        </p>
      )}
      <div class={styles.importChoices}>
        {card.showDataChoices && choice("analytics", "Analytics (queryable)")}
        {card.showDataChoices && choice("feed", "Include in AI Feed")}
        {choice("knowledge", "AI Knowledge")}
      </div>
      {card.error && (
        <p class="form-error" role="alert">
          {card.error}
        </p>
      )}
      <div class="chat-card-actions">
        <button type="button" class="button primary" disabled={card.importDisabled} onClick={() => intent("import")}>
          {card.busy && <LoaderCircle class="spin" size={16} aria-hidden="true" />}
          {card.importLabel}
        </button>
        <button type="button" class="button" disabled={card.busy} onClick={() => intent("askWithoutSaving")}>
          Ask about it without saving
        </button>
        {card.busy && (
          <button type="button" class="button" onClick={() => intent("importCancel")}>
            Cancel import
          </button>
        )}
      </div>
      {card.progress && (
        <p class={styles.importProgress} role="status">
          {card.progress}
        </p>
      )}
    </section>
  );
}
