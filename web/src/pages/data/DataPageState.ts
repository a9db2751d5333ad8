import type { ShownRows } from "../../ui/useShownRows";

/**
 * The "page.data" slice, with the rows it shows in the "page.data.rows" slice. The core lists, counts, filters and words everything; the view sends the
 * intents of page "data": refresh, tab {id}, search {text}, askTavrel, askAbout {id},
 * chooseFiles, drop {dropId}.
 */
export interface DataPageState extends ShownRows {
  loading: boolean;
  /** "Loading live data sources..." while loading, else null. */
  loadingText: string | null;
  /** The failure of the whole load, shown in red, or null. */
  error: string | null;
  /** Files, Connected, Datasets, Knowledge: over the whole list ("—" while loading). */
  counters: { label: string; value: string; hint: string }[];
  /** The filter tabs, labelled with their counts. */
  tabs: { id: string; label: string; selected: boolean }[];
  /** The shown rows are the entries that pass the tab and the search. */
  search: string;
  /** The empty list's or the empty view's text, else null. */
  emptyText: string | null;
}

/** A row of "page.data.rows": every entry. */
export interface DataRow {
  id: string;
  name: string;
  /** The "AI" badge's tooltip, or null for no badge. */
  aiTooltip: string | null;
  /** Shows the "Analytics" badge. */
  analytics: boolean;
  /** Category, format, record count and sync date, joined by " · ". */
  detail: string;
  status: string;
  statusKind: "ready" | "pending" | "error" | "disabled";
  /** The portal's page of the source. */
  portalUrl: string;
}
