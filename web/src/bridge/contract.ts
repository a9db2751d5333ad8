import type { ChatImportState } from "../frame/ImportIndicator";
import type { FrameIntents, FrameState } from "../frame/FrameState";
import type {
  OnboardingIntents,
  OnboardingState,
  RegistrationIntents,
  RegistrationState,
  SignInIntents,
  SignInState,
} from "../pages/accountStates";
import type { DataPageState, DataRow } from "../pages/data/DataPageState";
import type { HistoryPageState, HistoryRow } from "../pages/history/HistoryPageState";
import type { KnowledgePageState } from "../pages/knowledge/KnowledgePageState";
import type { SettingsIntents, SettingsState } from "../pages/settings/SettingsState";
import type {
  BubbleBlockSlice,
  ChatIntents,
  ChatLiveState,
  ChatMessagesPart,
  ChatMessagesState,
  ChatPageState,
} from "../pages/chat/ChatStates";
import type { InsightsIntents, InsightsState } from "../pages/insights/InsightsState";
import type { IntegrationsIntents, IntegrationsPageState } from "../pages/integrations/IntegrationsPageState";
import type { ReportsIntents, ReportsPageState } from "../pages/reports/ReportsPageState";
import type { ListRows } from "../ui/useShownRows";

/**
 * The view's contract with the core, declared once: every slice the core publishes with the type
 * the view draws it as, and every page's intents with their args. `useSlice` and `intent` take
 * only these names; the browser tests check every slice the core sends against these types.
 * A page adds its `page.<id>` slice (and any slices of its own) and its `<Class>Intents` here.
 */
export interface Slices {
  frame: FrameState;
  "page.signIn": SignInState;
  "page.registration": RegistrationState;
  "page.onboarding": OnboardingState;
  "page.chat": ChatPageState;
  "page.insights": InsightsState;
  "page.history": HistoryPageState;
  "page.history.rows": ListRows<HistoryRow>;
  "page.data": DataPageState;
  "page.data.rows": ListRows<DataRow>;
  "page.knowledge": KnowledgePageState;
  "page.settings": SettingsState;
  "page.integrations": IntegrationsPageState;
  "page.reports": ReportsPageState;
  "chat.messages": ChatMessagesState;
  /** A part of the conversation's messages; null once the conversation has fewer parts. */
  [part: `chat.messages.${number}`]: ChatMessagesPart | null;
  "chat.live": ChatLiveState;
  "chat.import": ChatImportState | null;
  /** A settled block of the streaming bubble; null once the answer ended. */
  [block: `chat.block.${string}`]: BubbleBlockSlice | null;
}

export type SliceName = keyof Slices & string;

/** Every page's intents: the page, each intent's name and its args. */
export interface Intents {
  frame: FrameIntents;
  signIn: SignInIntents;
  registration: RegistrationIntents;
  onboarding: OnboardingIntents;
  chat: ChatIntents;
  insights: InsightsIntents;
  // Their intents are not declared one by one yet: any name, with its arguments as an object.
  history: UndeclaredIntents;
  data: UndeclaredIntents;
  knowledge: UndeclaredIntents;
  settings: SettingsIntents;
  integrations: IntegrationsIntents;
  reports: ReportsIntents;
}

type UndeclaredIntents = Record<string, Record<string, unknown>>;

export type IntentPage = keyof Intents;
export type IntentName<P extends IntentPage> = keyof Intents[P] & string;
/** An intent without args may leave them out. */
export type IntentArgs<P extends IntentPage, N extends IntentName<P>> =
  Intents[P][N] extends Record<string, never> ? [args?: Intents[P][N]] : [args: Intents[P][N]];

/** The pages that carry a human check: its widget reports to them. */
export type PageWithHumanCheck = {
  [P in IntentPage]: "humanCheck" extends keyof Intents[P] ? P : never;
}[IntentPage];
