import type { ChatImportState } from "../frame/ImportIndicator";
import type { FrameIntents, FrameState, PageName } from "../frame/FrameState";
import type {
  OnboardingIntents,
  OnboardingState,
  RegistrationIntents,
  RegistrationState,
  SignInIntents,
  SignInState,
} from "../pages/accountStates";
import type { BubbleBlockSlice, ChatIntents, ChatLiveState, ChatMessagesState, ChatPageState } from "../pages/chat/ChatStates";
import type { InsightsIntents, InsightsState } from "../pages/insights/InsightsState";

/**
 * The view's contract with the core, declared once: every slice the core publishes with the type
 * the view draws it as, and every page's intents with their args. `useSlice` and `intent` take
 * only these names; the browser tests check every slice the core sends against these types.
 * A page adds its `page.<id>` slice (and any slices of its own) and its `<Class>Intents` here.
 */
export interface DeclaredSlices {
  frame: FrameState;
  "page.signIn": SignInState;
  "page.registration": RegistrationState;
  "page.onboarding": OnboardingState;
  "page.chat": ChatPageState;
  "chat.messages": ChatMessagesState;
  "chat.live": ChatLiveState;
  "chat.import": ChatImportState | null;
  "page.insights": InsightsState;
  /** A settled block of the streaming bubble; null once the answer ended. */
  [block: `chat.block.${string}`]: BubbleBlockSlice | null;
}

/** The declared slices and, for a page drawn by the placeholder until it has its own state type, any object. */
export type Slices = DeclaredSlices & { [P in PlaceholderPageName as `page.${P}`]: Record<string, unknown> };

/** The pages still drawn by the placeholder: their slice is any object. */
export type PlaceholderPageName = Exclude<PageName, "signIn" | "registration" | "onboarding" | "chat" | "insights">;

export type SliceName = keyof Slices & string;

/** Every page's intents: the page, each intent's name and its args. */
export interface Intents {
  frame: FrameIntents;
  signIn: SignInIntents;
  registration: RegistrationIntents;
  onboarding: OnboardingIntents;
  chat: ChatIntents;
  insights: InsightsIntents;
}

export type IntentPage = keyof Intents;
export type IntentName<P extends IntentPage> = keyof Intents[P] & string;
/** An intent without args may leave them out. */
export type IntentArgs<P extends IntentPage, N extends IntentName<P>> =
  Intents[P][N] extends Record<string, never> ? [args?: Intents[P][N]] : [args: Intents[P][N]];

/** The pages that carry a human check: its widget reports to them. */
export type PageWithHumanCheck = {
  [P in IntentPage]: "humanCheck" extends keyof Intents[P] ? P : never;
}[IntentPage];
