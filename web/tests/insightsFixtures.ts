import type { InsightCard, InsightsState } from "../src/pages/insights/InsightsState";

/** A feed as the core publishes it, with `cards` on the open tab. */
export function insightsState(cards: InsightCard[] = [], changes: Partial<InsightsState> = {}): InsightsState {
  return {
    loading: false,
    generating: false,
    error: "",
    tab: "open",
    portalFeedUrl: "https://portal.tavrel.test/ai-feed",
    counters: { open: cards.length, highSeverity: 0, closed: 0, total: cards.length },
    tabs: [
      { id: "open", label: `Open (${cards.length})`, selected: true },
      { id: "all", label: `All (${cards.length})`, selected: false },
      { id: "closed", label: "Closed (0)", selected: false },
    ],
    empty: null,
    cards,
    ...changes,
  };
}

export function insightCard(changes: Partial<InsightCard> = {}): InsightCard {
  return {
    id: "i1",
    key: "f1",
    severity: { tone: "high", label: "High", icon: "shield-alert" },
    status: "New",
    sourceLabel: "Orders",
    title: "Refunds doubled",
    time: "2h ago",
    seen: "",
    description: "",
    why: "",
    steps: [],
    verifyUrl: "",
    ...changes,
  };
}
