import type { ShownRows } from "../../ui/useShownRows";

/**
 * The "page.history" slice, with the rows it shows in the "page.history.rows" slice. The core sorts, filters and words everything; the view sends the
 * intents of page "history": refresh, open {id}, rename {id}, save {id, name}, cancelRename,
 * delete {id}, filter {text}.
 */
export interface HistoryPageState extends ShownRows {
  loading: boolean;
  /** The warning line's text, or null. */
  error: string | null;
  /** "Loading history..." while loading with no rows yet, else null. */
  loadingText: string | null;
  /** The empty list's text when nothing is loading and nothing failed, else null. */
  emptyText: string | null;
  /** "No conversations match" when the filter leaves none of the rows, else null. */
  noMatchText: string | null;
  filter: string;
}

/** A row of "page.history.rows": every conversation, newest first; the page shows those that pass the filter. */
export interface HistoryRow {
  id: string;
  name: string;
  /** The relative time ("5m ago", a date), or "" for none. */
  time: string;
  badge: SourceBadge | null;
  /** In edit mode (at most one row). */
  editing: boolean;
  /** The edit field's text while editing, else null. */
  editText: string | null;
  /** Its rename or delete runs. */
  busy: boolean;
}

export interface SourceBadge {
  label: string;
  background: string;
  text: string;
  border: string;
}
