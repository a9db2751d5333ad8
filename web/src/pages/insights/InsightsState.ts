/** The "page.insights" slice, as the core builds it. Every text in a card is the service's: drawn as text only. */
export type InsightsTab = "open" | "all" | "closed";
export type SeverityTone = "high" | "medium" | "low";

export interface InsightCard {
  id: string;
  key: string;
  severity: { tone: SeverityTone; label: string; icon: "shield-alert" | "triangle-alert" | "info" };
  status: string;
  sourceLabel: string;
  title: string;
  /** Relative time of the last (else first) detection; empty when unknown. */
  time: string;
  /** "Seen 3×", or empty. */
  seen: string;
  description: string;
  why: string;
  /** Empty on closed insights. */
  steps: string[];
  /** Empty when the insight has no verification link. */
  verifyUrl: string;
}

/** The feed's intents (page "insights"). */
export interface InsightsIntents {
  refresh: Record<string, never>;
  generate: Record<string, never>;
  selectTab: { tab: InsightsTab };
  investigate: { id: string };
}

export interface InsightsState {
  loading: boolean;
  generating: boolean;
  error: string;
  tab: InsightsTab;
  portalFeedUrl: string;
  /** Null while an error shows. */
  counters: { open: number; highSeverity: number; closed: number; total: number } | null;
  tabs: { id: InsightsTab; label: string; selected: boolean }[];
  empty: { title: string; text: string; portalLink: boolean } | null;
  cards: InsightCard[];
}
