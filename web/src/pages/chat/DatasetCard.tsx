import { Database } from "lucide-preact";
import { useState } from "preact/hooks";
import { CellTable } from "./CellTable";
import type { DatasetCardView } from "./ChatStates";
import { useChatIntent } from "./useChatIntent";
import { classes } from "../../ui/classes";
import styles from "./ChatPage.module.css";

// Field chips shown before the "+n more" toggle.
const collapsedFields = 12;

const kindClass: Record<DatasetCardView["fields"][number]["kind"], string | undefined> = {
  number: styles.kindNumber,
  date: styles.kindDate,
  boolean: styles.kindBoolean,
  text: undefined,
};

/** The card under a message that announces an import: counts, badges, field chips and questions. */
export function DatasetCard({ card }: { card: DatasetCardView }) {
  const intent = useChatIntent();
  const [allFields, setAllFields] = useState(false);
  const [previewShown, setPreviewShown] = useState(false);
  const ask = (text: string) => intent("ask", { text });
  const beyond = card.fields.length - collapsedFields;
  const fields = allFields ? card.fields : card.fields.slice(0, collapsedFields);
  return (
    <div class={styles.datasetCard}>
      <div class={styles.datasetHead}>
        <Database size={16} aria-hidden="true" />
        <div class={styles.datasetTitle}>
          <p class={styles.datasetName}>{card.sourceName}</p>
          <p class={styles.datasetCounts}>{card.countsLine}</p>
        </div>
        {card.badges.length > 0 && (
          <span class={styles.datasetBadges}>
            {card.badges.map((badge, index) => (
              <span key={index} class={styles.datasetBadge}>
                {badge}
              </span>
            ))}
          </span>
        )}
      </div>
      {card.knowledgeError && <p class={styles.datasetWarning}>{card.knowledgeError}</p>}
      {card.fields.length > 0 && (
        <div class="dataset-fields">
          <p class={styles.datasetLabel}>Fields — click to ask</p>
          <div class={styles.fieldChips}>
            {fields.map((field, index) => (
              <button
                key={index}
                type="button"
                class={classes(styles.fieldChip, kindClass[field.kind])}
                title={field.tooltip}
                onClick={() => ask(field.question)}
              >
                <span class={styles.fieldKind}>{field.kind}</span>
                <span class={styles.fieldName}>{field.name}</span>
              </button>
            ))}
            {beyond > 0 && (
              <button type="button" class={classes(styles.fieldChip, styles.more)} aria-expanded={allFields} onClick={() => setAllFields(!allFields)}>
                {allFields ? "Show fewer" : `+${beyond} more`}
              </button>
            )}
          </div>
        </div>
      )}
      <div class={styles.datasetActions}>
        <button type="button" class={`button ${styles.small}`} onClick={() => ask(card.summariseQuestion)}>
          Summarise
        </button>
        <button type="button" class={`button ${styles.small}`} onClick={() => ask(card.standsOutQuestion)}>
          What stands out?
        </button>
        {card.preview && (
          <button type="button" class={`button ${styles.small}`} aria-expanded={previewShown} onClick={() => setPreviewShown(!previewShown)}>
            {previewShown ? "Hide preview" : "Preview 5 rows"}
          </button>
        )}
      </div>
      {card.preview && previewShown && (
        <div class={styles.datasetPreview}>
          <CellTable columns={card.preview.headers} rows={card.preview.rows} />
          {card.preview.note && <p class={styles.datasetNote}>{card.preview.note}</p>}
        </div>
      )}
    </div>
  );
}
