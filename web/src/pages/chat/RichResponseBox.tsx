import { ChevronDown, ChevronUp } from "lucide-preact";
import { useState } from "preact/hooks";
import { CellTable } from "./CellTable";
import type { RichView } from "./ChatStates";
import styles from "./ChatPage.module.css";

// A table shows this many rows until the user expands it.
const collapsedRows = 5;

type RichTableView = RichView["tables"][number];
type RichChartView = RichView["charts"][number];

function RichTable({ table }: { table: RichTableView }) {
  const [expanded, setExpanded] = useState(false);
  const hidden = table.rows.length - collapsedRows;
  const rows = expanded ? table.rows : table.rows.slice(0, collapsedRows);
  return (
    <div class={styles.richBlock}>
      <div class={styles.richBlockHead}>
        <span class={styles.richBlockTitle}>{table.title}</span>
        {hidden > 0 && (
          <button type="button" class={styles.richToggle} aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
            {expanded ? "Show less" : `${hidden} more`}
            {expanded ? <ChevronUp size={14} aria-hidden="true" /> : <ChevronDown size={14} aria-hidden="true" />}
          </button>
        )}
      </div>
      <CellTable columns={table.columns} rows={rows} />
    </div>
  );
}

function RichChart({ chart }: { chart: RichChartView }) {
  return (
    <div class={styles.richBlock}>
      <div class={styles.richBlockHead}>
        <span class={styles.richBlockTitle}>{chart.title}</span>
      </div>
      <ul class={styles.richBars}>
        {chart.bars.map((bar, index) => (
          <li key={index} class={styles.richBar}>
            <span class={styles.richBarLabel} title={bar.label}>
              {bar.label}
            </span>
            <span class={styles.richBarTrack} aria-hidden="true">
              <span class={styles.richBarFill} style={{ width: `${Math.min(100, Math.max(0, bar.percent))}%` }} />
            </span>
            <span class={styles.richBarValue}>{bar.valueText}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

/** The structured part of an answer: metric tiles, notes, bar charts and tables, as the core selected them. */
export function RichResponseBox({ rich }: { rich: RichView }) {
  return (
    <div class="rich-box">
      {rich.title && <h3 class={styles.richTitle}>{rich.title}</h3>}
      {rich.summary && <p class={styles.richSummary}>{rich.summary}</p>}
      {rich.metrics.length > 0 && (
        <div class={styles.richMetrics}>
          {rich.metrics.map((metric, index) => (
            <div key={index} class={styles.richMetric}>
              <span class={styles.richMetricTitle} title={metric.title}>
                {metric.title}
              </span>
              <span class={styles.richMetricValue}>{metric.value}</span>
              {metric.description && <span class={styles.richMetricDescription}>{metric.description}</span>}
            </div>
          ))}
        </div>
      )}
      {rich.notes.map((note, index) => (
        <div key={index} class="rich-note">
          {note.title && <p class={styles.richNoteTitle}>{note.title}</p>}
          <p class={styles.richNoteText}>{note.text}</p>
        </div>
      ))}
      {rich.charts.map((chart, index) => (
        <RichChart key={index} chart={chart} />
      ))}
      {rich.tables.map((table, index) => (
        <RichTable key={index} table={table} />
      ))}
    </div>
  );
}
