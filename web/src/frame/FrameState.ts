/**
 * The "frame" slice: everything the frame around the pages draws. The core works out every
 * value and text below; the view draws them as given and sends back only the intent
 * `{ page: "frame", name: "signOut" }`. Narrow or wide layout and the open drawer are the view's own.
 */
/** The frame's intents (page "frame"). */
export interface FrameIntents {
  signOut: Record<string, never>;
  retryAccess: Record<string, never>;
}

export interface FrameState {
  /** The page on screen (its content is the "page.<name>" slice); null while the access guard or the frame is loading: nothing is drawn. */
  page: PageName | null;
  /** The sidebar, narrow header and drawer of the guarded pages; null on the account pages, which stand alone. */
  chrome: ChromeState | null;
  /** Set when the access guard could not read the account or the membership: drawn instead of a page, with a retry that sends the intent `{ page: "frame", name: "retryAccess" }`. */
  accessFailure?: AccessFailure | null;
}

export interface AccessFailure {
  /** "Your workspace could not be loaded." */
  text: string;
  /** The service's message. */
  detail: string;
  /** The retry button's label, "Try again". */
  retryText: string;
}

export type PageName =
  | "signIn"
  | "registration"
  | "onboarding"
  | "chat"
  | "insights"
  | "history"
  | "data"
  | "integrations"
  | "knowledge"
  | "reports"
  | "settings";

export interface ChromeState {
  /** The navigation items in the order shown. */
  nav: NavItem[];
  /** The narrow header's bell, which leads to "/feed". */
  bell: {
    /** Accessible name: "3 unread insights", or "AI Feed" with none unread. */
    label: string;
    /** The badge text ("3", "9+"); null for no badge. */
    badge: string | null;
  };
  /** Both forms of the usage meter; null while no meter is shown. */
  meter: MeterState | null;
  /** The portal's account page, for "Plans & billing" (opened outside the window). */
  billingUrl: string;
}

/** The icons a navigation item can carry, by their names in the lucide set. */
export type NavIcon =
  | "message-square"
  | "newspaper"
  | "history"
  | "database"
  | "book-open"
  | "plug"
  | "file-text"
  | "settings";

export interface NavItem {
  /** The route it leads to, e.g. "/feed". */
  route: string;
  label: string;
  icon: NavIcon;
  /** Drawn in the primary colour. */
  active: boolean;
  /** Red badge text ("12", "99+"); null for no badge. */
  badge: string | null;
}

/** Picks the meter's colours (bar, border, text). */
export type MeterLevel = "normal" | "warning" | "critical" | "exceeded";

export interface MeterState {
  level: MeterLevel;
  /** How far the bar is filled, 0 to 100. */
  percent: number;
  /** The portal's account page, where both forms lead (opened outside the window). */
  url: string;
  /** Compact form (narrow header): its text ("87%", "Upgrade") and tooltip. */
  badgeText: string;
  badgeTooltip: string;
  /** Full form (sidebar): the box's tooltip and accessible name ("AI usage 87 percent"). */
  tooltip: string;
  ariaLabel: string;
  /** Right of the "AI Usage" title: "87%" or "Limit reached". */
  statusText: string;
  /** Under the bar: "2K / 10K tokens". */
  tokensText: string;
  /** The link under the bar ("Upgrade", "Manage plan", "Upgrade now") and its tooltip. */
  linkText: string;
  linkTooltip: string;
  /** The line under the meter ("Monthly limit reached", "Almost at the monthly AI limit"); null for none. Exceeded draws it red with a warning icon. */
  notice: string | null;
}
