import { Check, History, LoaderCircle, MessageSquare, Pencil, RefreshCw, Trash2, X } from "lucide-preact";
import { iconMaskProperties } from "../../ui/iconMask";
import { useEffect, useRef, useState } from "preact/hooks";
import { ListSearch } from "../../ui/ListSearch";
import { ListEmpty, ListLoading, RowList, rowParts } from "../../ui/RowList";
import { useShownRows } from "../../ui/useShownRows";
import { useSlice, useView } from "../../ui/ViewContext";
import { WarningBanner } from "../../ui/WarningBanner";
import type { HistoryRow } from "./HistoryPageState";
import styles from "./HistoryPage.module.css";

type Send = (name: string, args?: Record<string, unknown>) => void;

/** Draws the "page.history" slice: the user's past conversations. */
export function HistoryPage() {
  const shown = useShownRows(useSlice("page.history"), useSlice("page.history.rows"));
  const view = useView();
  if (!shown) return null;
  const { page, rows } = shown;
  const send: Send = (name, args = {}) => view.intent("history", name, args);

  return (
    <section class={`page ${styles.page}`} style={rowIconImages()}>
      <header class={styles.header}>
        <div>
          <h1 class={`page-title ${styles.title}`}>
            <History size={22} aria-hidden="true" />
            History
          </h1>
          <p class={styles.subtitle}>Your conversations, synced with the portal</p>
        </div>
        <button type="button" class="button" disabled={page.loading} onClick={() => send("refresh")}>
          <RefreshCw size={16} aria-hidden="true" class={page.loading ? "spin" : undefined} />
          Refresh
        </button>
      </header>
      <ListSearch
        wide
        label="Search conversations"
        placeholder="Search conversations"
        value={page.filter}
        onInput={(text) => send("filter", { text })}
      />
      {page.error && <WarningBanner text={page.error} />}
      {page.loadingText && <ListLoading text={page.loadingText} />}
      {page.emptyText && <ListEmpty>{page.emptyText}</ListEmpty>}
      {page.noMatchText && <ListEmpty>{page.noMatchText}</ListEmpty>}
      {rows.length > 0 && (
        <RowList
          label="Conversations"
          rows={rows}
          rowKey={(row) => row.id}
          rowClass={styles.row}
          keys={{ F2: (id) => send("rename", { id }), Delete: (id) => send("delete", { id }) }}
        >
          {(row) => <ConversationRow row={row} send={send} />}
        </RowList>
      )}
    </section>
  );
}

// The icons every row repeats, as masks its style sheet paints (no SVG elements per row).
const rowIconImages = iconMaskProperties({
  "--icon-message-square": MessageSquare,
  "--icon-pencil": Pencil,
  "--icon-trash": Trash2,
});

function ConversationRow({ row, send }: { row: HistoryRow; send: Send }) {
  return (
    <>
      {row.editing ? (
        <RenameField row={row} send={send} />
      ) : (
        <button type="button" class={styles.open} data-row-id={row.id} onClick={() => send("open", { id: row.id })}>
          <span class={styles.rowIcon} aria-hidden="true" />
          <RowText row={row} />
        </button>
      )}
      <div class={styles.actions}>
        {row.editing ? (
          <>
            <button
              type="button"
              class={`icon-button ${styles.save}`}
              aria-label="Save"
              title="Save"
              disabled={row.busy}
              onClick={(event) => saveFrom(event.currentTarget, row, send)}
            >
              {row.busy ? <LoaderCircle size={16} class="spin" aria-hidden="true" /> : <Check size={16} aria-hidden="true" />}
            </button>
            <button
              type="button"
              class="icon-button"
              aria-label="Cancel"
              title="Cancel"
              onClick={() => send("cancelRename")}
            >
              <X size={16} aria-hidden="true" />
            </button>
          </>
        ) : (
          <>
            <button
              type="button"
              class={`icon-button ${styles.renameIcon}`}
              aria-label="Rename"
              title="Rename"
              disabled={row.busy}
              onClick={() => send("rename", { id: row.id })}
            />
            <button
              type="button"
              class={`icon-button ${rowParts.delete} ${row.busy ? "" : styles.deleteIcon}`}
              aria-label="Delete"
              title="Delete"
              disabled={row.busy}
              onClick={() => send("delete", { id: row.id })}
            >
              {row.busy && <LoaderCircle size={16} class="spin" aria-hidden="true" />}
            </button>
          </>
        )}
      </div>
    </>
  );
}

function RowText({ row }: { row: HistoryRow }) {
  return (
    <span class={styles.text}>
      <span class={rowParts.nameLine}>
        <span class={rowParts.name} dir="auto" title={row.name}>
          {row.name}
        </span>
        {row.badge && (
          <span
            class={`${rowParts.badge} ${styles.badge}`}
            style={{ "--badge-background": row.badge.background, "--badge-text": row.badge.text, "--badge-border": row.badge.border }}
          >
            {row.badge.label}
          </span>
        )}
      </span>
      {row.time && <span class={rowParts.detail}>{row.time}</span>}
    </span>
  );
}

// The Save button sends what its row's field holds.
function saveFrom(button: HTMLElement, row: HistoryRow, send: Send) {
  const field = button.closest("li")?.querySelector<HTMLInputElement>("input");
  send("save", { id: row.id, name: field?.value ?? "" });
}

function RenameField({ row, send }: { row: HistoryRow; send: Send }) {
  const [text, setText] = useState(row.editText ?? "");
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);
  return (
    <div class={styles.editing}>
      <span class={styles.rowIcon} aria-hidden="true" />
      <input
        ref={field}
        class={`text-input ${styles.field}`}
        type="text"
        dir="auto"
        aria-label="Conversation name"
        value={text}
        onInput={(event) => setText(event.currentTarget.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            send("save", { id: row.id, name: text });
          } else if (event.key === "Escape") {
            event.preventDefault();
            send("cancelRename");
          }
        }}
      />
    </div>
  );
}
