/**
 * The "page.knowledge" slice. The core lists, pages and words everything; the view sends the
 * intents of page "knowledge": refresh, select {id}, search {text}, previous, next, delete {id},
 * feed {on}, askAgent, chooseFiles, drop {dropId}.
 */
export interface KnowledgePageState {
  loading: boolean;
  /** "Loading knowledge..." while loading, else null. */
  loadingText: string | null;
  /** "Add knowledge", or "Add" on a narrow window. */
  addText: string;
  /** The page error, in red, or null. */
  error: string | null;
  /** Set when loading found no dataset: its text and the portal link. */
  noDataset: { text: string; linkText: string; url: string } | null;
  /** One button per dataset (id is the dataset id). */
  datasets: { id: string; name: string; selected: boolean }[];
  /** The selected dataset's AI Feed check box, or null. */
  feed: { label: string; hint: string; on: boolean; saving: boolean; error: string | null } | null;
  /** The selected dataset's documents, or null. */
  documents: KnowledgeDocuments | null;
}

export interface KnowledgeDocuments {
  /** "Loading documents..." while they load, else null. */
  loadingText: string | null;
  countLine: string;
  search: string;
  /** The current page's documents. */
  rows: { id: string; name: string; line: string; deleteLabel: string; deleting: boolean }[];
  emptyText: string | null;
  /** Shown when more than one page of documents passes the search. */
  pager: { text: string; previousDisabled: boolean; nextDisabled: boolean } | null;
}
