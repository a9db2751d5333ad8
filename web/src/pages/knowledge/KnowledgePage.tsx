import { BookOpen, FileText, LoaderCircle, MessageSquare, Plus, RefreshCw, Trash2, Upload } from "lucide-preact";
import { DropZone } from "../../ui/DropZone";
import { ListSearch } from "../../ui/ListSearch";
import { ListEmpty, ListLoading, RowList, rowParts } from "../../ui/RowList";
import { useSlice, useView } from "../../ui/ViewContext";
import type { KnowledgeDocuments } from "./KnowledgePageState";
import styles from "./KnowledgePage.module.css";

type Send = (name: string, args?: Record<string, unknown>) => void;

/** Draws the "page.knowledge" slice: the documents the agent can search and cite. */
export function KnowledgePage() {
  const page = useSlice("page.knowledge");
  const view = useView();
  if (!page) return null;
  const send: Send = (name, args = {}) => view.intent("knowledge", name, args);

  return (
    <section class={`page ${styles.page}`}>
      <header class={styles.header}>
        <div>
          <h1 class={`page-title ${styles.title}`}>
            <BookOpen size={22} aria-hidden="true" />
            Knowledge
          </h1>
          <p class={styles.muted}>Documents the agent can search and cite</p>
        </div>
        <div class={styles.buttons}>
          <button type="button" class="button" disabled={page.loading} onClick={() => send("refresh")}>
            <RefreshCw size={16} aria-hidden="true" class={page.loading ? "spin" : undefined} />
            Refresh
          </button>
          <button type="button" class="button" onClick={() => send("askAgent")}>
            <MessageSquare size={16} aria-hidden="true" />
            Ask the agent
          </button>
          <button type="button" class="button primary" onClick={() => send("chooseFiles")}>
            <Plus size={16} aria-hidden="true" />
            {page.addText}
          </button>
        </div>
      </header>

      <DropZone page="knowledge" label="Drop documents here, or click to choose files">
        <Upload size={24} aria-hidden="true" class={styles.dropIcon} />
        <p class={styles.dropTitle}>Drop documents here, or click to choose files</p>
        <p class={styles.muted}>
          PDF, Word, text, spreadsheets — files are staged in chat so you can confirm AI Knowledge (and Analytics for
          spreadsheets) before anything is indexed.
        </p>
      </DropZone>

      {page.feed && (
        <div class={styles.feed}>
          <label class={styles.feedLabel}>
            <input
              type="checkbox"
              checked={page.feed.on}
              disabled={page.feed.saving}
              onChange={(event) => send("feed", { on: event.currentTarget.checked })}
            />
            <span dir="auto">{page.feed.label}</span>
          </label>
          <p class={styles.hint}>{page.feed.hint}</p>
          {page.feed.error && (
            <p class={styles.error} role="alert">
              {page.feed.error}
            </p>
          )}
        </div>
      )}
      {page.error && (
        <p class={styles.error} role="alert">
          {page.error}
        </p>
      )}
      {page.loadingText && <ListLoading text={page.loadingText} />}
      {page.noDataset && (
        <ListEmpty>
          {page.noDataset.text}{" "}
          <a class="link-button" href={page.noDataset.url} target="_blank" rel="noopener noreferrer">
            {page.noDataset.linkText}
          </a>
        </ListEmpty>
      )}
      {page.datasets.length > 0 && (
        <div class={styles.datasets} role="group" aria-label="Knowledge datasets">
          {page.datasets.map((dataset) => (
            <button
              key={dataset.id}
              type="button"
              aria-pressed={dataset.selected}
              class={dataset.selected ? `${styles.dataset} ${styles.selected}` : styles.dataset}
              onClick={() => send("select", { id: dataset.id })}
            >
              <span class={styles.datasetName} dir="auto">
                {dataset.name}
              </span>
              <span class={styles.datasetId}>{dataset.id}</span>
            </button>
          ))}
        </div>
      )}
      {page.documents && <Documents documents={page.documents} send={send} />}
    </section>
  );
}

function Documents({ documents, send }: { documents: KnowledgeDocuments; send: Send }) {
  return (
    <div class={styles.documents}>
      {documents.loadingText && <ListLoading text={documents.loadingText} />}
      <div class={styles.toolbar}>
        <span class={styles.muted}>{documents.countLine}</span>
        <ListSearch
          label="Search knowledge documents"
          placeholder="Search documents..."
          value={documents.search}
          onInput={(text) => send("search", { text })}
        />
      </div>
      {documents.emptyText && <ListEmpty>{documents.emptyText}</ListEmpty>}
      {documents.rows.length > 0 && (
        <RowList label="Knowledge documents" rows={documents.rows} rowKey={(row) => row.id} rowClass={styles.row}>
          {(row) => (
            <>
              <FileText size={18} aria-hidden="true" class={styles.fileIcon} />
              <span class={styles.rowText}>
                <span class={rowParts.name} dir="auto" title={row.name}>
                  {row.name}
                </span>
                <span class={rowParts.detail}>{row.line}</span>
              </span>
              <button
                type="button"
                class={`icon-button ${rowParts.delete}`}
                aria-label={row.deleteLabel}
                title={row.deleteLabel}
                disabled={row.deleting}
                onClick={() => send("delete", { id: row.id })}
              >
                {row.deleting ? (
                  <LoaderCircle size={16} class="spin" aria-hidden="true" />
                ) : (
                  <Trash2 size={16} aria-hidden="true" />
                )}
              </button>
            </>
          )}
        </RowList>
      )}
      {documents.pager && (
        <div class={styles.pager}>
          <span class={styles.muted}>{documents.pager.text}</span>
          <button
            type="button"
            class="button small"
            disabled={documents.pager.previousDisabled}
            onClick={() => send("previous")}
          >
            Previous
          </button>
          <button type="button" class="button small" disabled={documents.pager.nextDisabled} onClick={() => send("next")}>
            Next
          </button>
        </div>
      )}
    </div>
  );
}
