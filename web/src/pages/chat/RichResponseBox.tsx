import { ChevronDown, ChevronUp } from "lucide-preact";
import { useState } from "preact/hooks";
import { CellTable } from "./CellTable";
import type { RichView } from "./ChatStates";

// A table shows this many rows until the user expands it.
const collapsedRows = 5;

type RichTableView = RichView["tables"][number];
type RichChartView = RichView["charts"][number];

function RichTable({ table }: { table: RichTableView }) {
  const [expanded, setExpanded] = useState(false);
  const hidden = table.rows.length - collapsedRows;
  const rows = expanded ? table.rows : table.rows.slice(0, collapsedRows);
  return (
    <div class="rich-block">
      <div class="rich-block-head">
        <span class="rich-block-title">{table.title}</span>
        {hidden > 0 && (
          <button type="button" class="rich-toggle" aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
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
    <div class="rich-block">
      <div class="rich-block-head">
        <span class="rich-block-title">{chart.title}</span>
      </div>
      <ul class="rich-bars">
        {chart.bars.map((bar, index) => (
          <li key={index} class="rich-bar">
            <span class="rich-bar-label" title={bar.label}>
              {bar.label}
            </span>
            <span class="rich-bar-track" aria-hidden="true">
              <span class="rich-bar-fill" style={{ width: `${Math.min(100, Math.max(0, bar.percent))}%` }} />
            </span>
            <span class="rich-bar-value">{bar.valueText}</span>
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
      {rich.title && <h3 class="rich-title">{rich.title}</h3>}
      {rich.summary && <p class="rich-summary">{rich.summary}</p>}
      {rich.metrics.length > 0 && (
        <div class="rich-metrics">
          {rich.metrics.map((metric, index) => (
            <div key={index} class="rich-metric">
              <span class="rich-metric-title" title={metric.title}>
                {metric.title}
              </span>
              <span class="rich-metric-value">{metric.value}</span>
              {metric.description && <span class="rich-metric-description">{metric.description}</span>}
            </div>
          ))}
        </div>
      )}
      {rich.notes.map((note, index) => (
        <div key={index} class="rich-note">
          {note.title && <p class="rich-note-title">{note.title}</p>}
          <p class="rich-note-text">{note.text}</p>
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
