import { Database } from "lucide-preact";
import { useState } from "preact/hooks";
import { CellTable } from "./CellTable";
import type { DatasetCardView } from "./ChatStates";
import { useChatIntent } from "./useChatIntent";

// Field chips shown before the "+n more" toggle.
const collapsedFields = 12;

/** The card under a message that announces an import: counts, badges, field chips and questions. */
export function DatasetCard({ card }: { card: DatasetCardView }) {
  const intent = useChatIntent();
  const [allFields, setAllFields] = useState(false);
  const [previewShown, setPreviewShown] = useState(false);
  const ask = (text: string) => intent("ask", { text });
  const beyond = card.fields.length - collapsedFields;
  const fields = allFields ? card.fields : card.fields.slice(0, collapsedFields);
  return (
    <div class="dataset-card">
      <div class="dataset-head">
        <Database size={16} aria-hidden="true" />
        <div class="dataset-title">
          <p class="dataset-name">{card.sourceName}</p>
          <p class="dataset-counts">{card.countsLine}</p>
        </div>
        {card.badges.length > 0 && (
          <span class="dataset-badges">
            {card.badges.map((badge, index) => (
              <span key={index} class="dataset-badge">
                {badge}
              </span>
            ))}
          </span>
        )}
      </div>
      {card.knowledgeError && <p class="dataset-warning">{card.knowledgeError}</p>}
      {card.fields.length > 0 && (
        <div class="dataset-fields">
          <p class="dataset-label">Fields — click to ask</p>
          <div class="field-chips">
            {fields.map((field, index) => (
              <button
                key={index}
                type="button"
                class={`field-chip kind-${field.kind}`}
                title={field.tooltip}
                onClick={() => ask(field.question)}
              >
                <span class="field-kind">{field.kind}</span>
                <span class="field-name">{field.name}</span>
              </button>
            ))}
            {beyond > 0 && (
              <button type="button" class="field-chip more" aria-expanded={allFields} onClick={() => setAllFields(!allFields)}>
                {allFields ? "Show fewer" : `+${beyond} more`}
              </button>
            )}
          </div>
        </div>
      )}
      <div class="dataset-actions">
        <button type="button" class="button small" onClick={() => ask(card.summariseQuestion)}>
          Summarise
        </button>
        <button type="button" class="button small" onClick={() => ask(card.standsOutQuestion)}>
          What stands out?
        </button>
        {card.preview && (
          <button type="button" class="button small" aria-expanded={previewShown} onClick={() => setPreviewShown(!previewShown)}>
            {previewShown ? "Hide preview" : "Preview 5 rows"}
          </button>
        )}
      </div>
      {card.preview && previewShown && (
        <div class="dataset-preview">
          <CellTable columns={card.preview.headers} rows={card.preview.rows} />
          {card.preview.note && <p class="dataset-note">{card.preview.note}</p>}
        </div>
      )}
    </div>
  );
}
