import { CircleCheck, Database, ExternalLink, MessageSquare, RefreshCw, TriangleAlert, Upload } from "lucide-preact";
import { DropZone } from "../../ui/DropZone";
import { ListSearch } from "../../ui/ListSearch";
import { ListEmpty, ListLoading, RowList, rowParts } from "../../ui/RowList";
import { useShownRows } from "../../ui/useShownRows";
import { useSlice, useView } from "../../ui/ViewContext";
import type { DataRow } from "./DataPageState";
import styles from "./DataPage.module.css";

/** Draws the "page.data" slice: everything the agent can draw on. */
export function DataPage() {
  const shown = useShownRows(useSlice("page.data"), useSlice("page.data.rows"));
  const view = useView();
  if (!shown) return null;
  const { page, rows } = shown;
  const send = (name: string, args: Record<string, unknown> = {}) => view.intent("data", name, args);

  return (
    <section class={`page ${styles.page}`}>
      <header class={styles.header}>
        <div>
          <h1 class={`page-title ${styles.title}`}>
            <Database size={22} aria-hidden="true" />
            Data
          </h1>
          <p class={styles.subtitle}>
            View and explore workspace sources. Ask Tavrel in chat to add, connect, or investigate data.
          </p>
        </div>
        <div class={styles.headerButtons}>
          <button type="button" class="button" disabled={page.loading} onClick={() => send("refresh")}>
            <RefreshCw size={16} aria-hidden="true" class={page.loading ? "spin" : undefined} />
            Refresh
          </button>
          <button type="button" class="button primary" onClick={() => send("askTavrel")}>
            <MessageSquare size={16} aria-hidden="true" />
            Ask Tavrel
          </button>
        </div>
      </header>

      <DropZone page="data" label="Discuss a new data source with Tavrel">
        <Upload size={24} aria-hidden="true" class={styles.dropIcon} />
        <p class={styles.dropTitle}>Discuss a new data source with Tavrel</p>
        <p class={styles.dropHint}>
          Drop or choose files to stage them in chat. Tavrel will show the fields it found and ask whether to import for
          Analytics, AI Knowledge, or both. This page does not import files directly.
        </p>
        <div class={styles.dropButtons}>
          <button type="button" class="button" onClick={() => send("chooseFiles")}>
            Choose files
          </button>
          <button type="button" class="button primary" onClick={() => send("askTavrel")}>
            Start a data conversation
          </button>
        </div>
      </DropZone>

      <div class={styles.counters}>
        {page.counters.map((counter) => (
          <div key={counter.label} class={`card ${styles.counter}`}>
            <span class={styles.counterLabel}>{counter.label}</span>
            <span class={styles.counterValue}>{counter.value}</span>
            <span class={styles.counterHint}>{counter.hint}</span>
          </div>
        ))}
      </div>

      <div class={styles.toolbar}>
        <div class={styles.tabs} role="tablist" aria-label="Source kinds">
          {page.tabs.map((tab) => (
            <button
              key={tab.id}
              type="button"
              role="tab"
              aria-selected={tab.selected}
              class={tab.selected ? `${styles.tab} ${styles.selected}` : styles.tab}
              onClick={() => send("tab", { id: tab.id })}
            >
              {tab.label}
            </button>
          ))}
        </div>
        <ListSearch
          label="Search sources"
          placeholder="Search sources..."
          value={page.search}
          onInput={(text) => send("search", { text })}
        />
      </div>

      {page.error && (
        <p class={styles.error} role="alert">
          {page.error}
        </p>
      )}
      {page.loadingText && <ListLoading text={page.loadingText} />}
      {page.emptyText && <ListEmpty>{page.emptyText}</ListEmpty>}
      {rows.length > 0 && (
        <RowList label="Data sources" rows={rows} rowKey={(row) => row.id} rowClass={styles.row}>
          {(row) => <SourceRow row={row} onAsk={() => send("askAbout", { id: row.id })} />}
        </RowList>
      )}
    </section>
  );
}

function SourceRow({ row, onAsk }: { row: DataRow; onAsk: () => void }) {
  return (
    <>
      <div class={styles.rowText}>
        <div class={rowParts.nameLine}>
          <span class={rowParts.name} dir="auto" title={row.name}>
            {row.name}
          </span>
          {row.aiTooltip && (
            <span class={`${rowParts.badge} ${styles.ai}`} title={row.aiTooltip}>
              AI
            </span>
          )}
          {row.analytics && <span class={`${rowParts.badge} ${styles.analytics}`}>Analytics</span>}
        </div>
        <span class={`${rowParts.detail} ${styles.detail}`} dir="auto">
          {row.detail}
        </span>
      </div>
      <div class={styles.rowEnd}>
        <span class={`${styles.statusText} ${styles[`kind-${row.statusKind}`]}`}>
          {row.statusKind === "error" ? (
            <TriangleAlert size={14} aria-hidden="true" />
          ) : (
            <CircleCheck size={14} aria-hidden="true" />
          )}
          {row.status}
        </span>
        <button type="button" class="button small" onClick={onAsk}>
          Ask about it
        </button>
        <a
          class="icon-button"
          href={row.portalUrl}
          target="_blank"
          rel="noopener noreferrer"
          title="Open source details in portal"
          aria-label={`Open source details in portal: ${row.name}`}
        >
          <ExternalLink size={16} aria-hidden="true" />
        </a>
      </div>
    </>
  );
}
