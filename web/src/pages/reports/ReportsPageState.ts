/** The "page.reports" slice; every text is the core's. Intents go to the page "reports". */
export interface ReportsPageState {
  title: string;
  subtitle: string;
  refreshText: string;
  createText: string;
  loading: boolean;
  /** The warning banner's text. */
  error: string | null;
  /** "Loading reports...", while loading an empty list. */
  loadingText?: string;
  /** When nothing is listed, nothing loads and nothing failed. */
  empty?: { title: string; text: string };
  cards: ReportCard[];
  tips: { view: string; download: string; delete: string };
  viewer: ReportViewer | null;
}

export interface ReportCard {
  id: string;
  title: string;
  /** The creation time, and " · " and the period when there is one. */
  subtitle: string;
  preview: string;
  /** Being deleted. */
  busy: boolean;
}

export interface ReportViewer {
  id: string;
  title: string;
  time: string;
  downloadText: string;
  closeText: string;
  /** The report rendered by the core: safe HTML. */
  html: string;
}

/** The intents of the page "reports". */
export interface ReportsIntents {
  refresh: Record<string, never>;
  /** "Create with Tavrel": the chat with the question that asks for a report. */
  create: Record<string, never>;
  view: { id: string };
  closeViewer: Record<string, never>;
  /** Saves the report's Markdown under its export file name. */
  download: { id: string };
  delete: { id: string };
}
