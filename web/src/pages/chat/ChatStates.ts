import type { HumanCheckArgs, HumanCheckState } from "../../ui/HumanCheckWidget";

/*
 * The chat page's view state, in slices, so that one display frame carries only what changed:
 *   "page.chat"      ChatPageState   header, notice, empty page, composer, cards
 *   "chat.messages"  ChatMessagesState  the conversation on screen: how many parts it has
 *   "chat.messages.*" ChatMessagesPart  a part of its messages, in order
 *   "chat.live"      ChatLiveState   the streaming bubble and the working row
 *   "chat.block.*"   BubbleBlockSlice a settled block of the streaming bubble
 *   "chat.import"    ChatImportState the running import, drawn by the frame on other pages
 * Every text the user reads comes from the core; the view adds only what is purely visual
 * (hover, which table is expanded, the half-typed text).
 *
 * The intents the page takes are `ChatIntents` below.
 *
 * Requests (core → view) the chat adds to the bridge's set:
 *   "takeDroppedFiles" { dropId }    hands over the files of that drop like "chooseFiles" does;
 *                                    a file above 20 MiB is listed with its size and no bytes
 *   "sessionStorageSet" { key, value }
 * The view's hello carries `humanVerified` (session storage "tavrel_human_verified" is "1").
 */

/** The chat page's intents (page "chat"): each name with its args. */
export interface ChatIntents {
  /** The composer's text changed. */
  input: { text: string };
  /** Send / Enter: a plain send of the composer's text. */
  send: Record<string, never>;
  /** A suggested prompt, a dataset card question: a plain send of text. */
  ask: { text: string };
  stop: Record<string, never>;
  /** The attach button: the core asks the view to choose files. */
  attach: Record<string, never>;
  /** Files were dropped; the core asks for them ("takeDroppedFiles"). */
  drop: { dropId: number };
  /** A chip's remove button. */
  removeStaged: { index: number };
  mode: { mode: ChatPageState["header"]["mode"] };
  newChat: Record<string, never>;
  regenerate: Record<string, never>;
  dismissNotice: Record<string, never>;
  /** Copy of message `index` (the core writes the clipboard). */
  copy: { index: number };
  openPortal: Record<string, never>;
  humanCheck: HumanCheckArgs;
  /** A decision option, or the free text as both. */
  decide: { id: string; label: string };
  dismissDecision: Record<string, never>;
  /** An option of the interaction card. */
  interactionOption: { text: string };
  /** The secure form's "Save securely" (values keyed by field key). */
  saveIntegration: { values: Record<string, string> };
  importToggle: { choice: "analytics" | "knowledge" | "feed"; value: boolean };
  importRemoveFile: { index: number };
  import: Record<string, never>;
  askWithoutSaving: Record<string, never>;
  importCancel: Record<string, never>;
}

export interface ChatPageState {
  header: {
    mode: "agent" | "chat";
    /** "{count} tokens" with the locale's grouping; "" when the count is 0. Hidden on narrow windows. */
    tokensText: string;
  };
  /** The notice banner's text; "" for none. */
  notice: string;
  /** The empty page, or null when the conversation area has content. */
  empty: null | { heading: string; line: string; prompts: string[] };
  composer: {
    /** Bumped whenever the core replaces the text (cleared after a send, set by a hand-off). */
    inputRevision: number;
    input: string;
    staged: { name: string; sizeText: string }[];
    busy: boolean;
    /** The text box is disabled while sending. */
    sending: boolean;
    canSend: boolean;
    /** While unverified on a web host: the human-check box; null otherwise. */
    humanCheck: HumanCheckState | null;
  };
  cards: {
    decision: DecisionCardView | null;
    importChoice: ImportChoiceView | null;
    interaction: InteractionCardView | SecureFormView | null;
    regenerate: boolean;
  };
}

export interface ChatMessagesState {
  /** The slices "chat.messages.0" … hold the messages, in order. */
  parts: number;
}

export interface ChatMessagesPart {
  /** The index of its first message in the conversation. */
  first: number;
  messages: MessageView[];
}

export interface MessageView {
  role: "user" | "assistant";
  /** Assistant: the core's sanitised HTML of the Markdown. */
  html?: string;
  /** User: plain text, spaces and line breaks kept. */
  text?: string;
  error: boolean;
  sources: { name: string }[];
  /** "1,234 tokens · 2.5s", or "" for none (assistant only). */
  footer: string;
  datasetCard: DatasetCardView | null;
  rich: RichView | null;
}

export interface ChatLiveState {
  /**
   * The streaming bubble's blocks still growing (stable ids: patch only new ones); empty when no
   * partial answer. They follow `settled` blocks that can no longer change, whose HTML went out
   * in the slices `settledSlices + position` ({ html }), so that a frame carries only the growing
   * tail.
   */
  bubble: { id: number; html: string }[];
  settled: number;
  /** "chat.block.<answer>." */
  settledSlices: `chat.block.${string}` | "";
  working: WorkingRowView | null;
}

/** The value of a settled block's slice ("chat.block.<answer>.<position>"); null once the answer ended. */
export interface BubbleBlockSlice {
  html: string;
}

export interface WorkingRowView {
  /** "Tavrel" or "Tavrel · investigating". */
  heading: string;
  /** "{n} capabilities available[ · up to {m} steps]", or "". */
  capabilities: string;
  progress: { mark: "✓" | "✕" | "●"; tool: string; muted: boolean; detail: string }[];
  findings: { title: string; tone: "high" | "medium" | "neutral" }[];
  /** "Understanding your request..." | "Working: a, b" | "Thinking..." | "Working..." */
  status: string;
  /** " · 3s", or "" without a start time; refreshed every second by the core. */
  elapsed: string;
}

export interface RichView {
  title: string;
  summary: string;
  metrics: { title: string; value: string; description: string }[];
  notes: { title: string; text: string }[];
  charts: { title: string; bars: { label: string; percent: number; valueText: string }[] }[];
  /** Rows already cut to cells ("—" for absent); at most 50 rows; the view shows 5 until expanded. */
  tables: { title: string; columns: string[]; rows: string[][] }[];
}

export interface DatasetCardView {
  sourceName: string;
  /** "{stored} of {rows} rows · {n} fields" */
  countsLine: string;
  badges: string[];
  /** "AI Knowledge: {error}", or "". */
  knowledgeError: string;
  fields: { kind: "number" | "date" | "boolean" | "text"; name: string; tooltip: string; question: string }[];
  summariseQuestion: string;
  standsOutQuestion: string;
  preview: null | { headers: string[]; rows: string[][]; note: string };
}

export interface ImportChoiceView {
  heading: string;
  subtitle: string;
  /** "Then: “{question}”", or "". */
  questionLine: string;
  files: { name: string; detail: string; error: string }[];
  detectedFields: null | { names: string[]; more: string };
  /** "Analytics (queryable)" and "Include in AI Feed" are shown. */
  showDataChoices: boolean;
  analytics: boolean;
  knowledge: boolean;
  feed: boolean;
  error: string;
  busy: boolean;
  /** "Import" or "Importing...". */
  importLabel: string;
  /** While importing: "120 of 300 rows" (waits for the rate limit included), else "". */
  progress: string;
  importDisabled: boolean;
}

export interface DecisionCardView {
  question: string;
  detail: string;
  options: { id: string; label: string; description: string; suggested: boolean; cancel: boolean }[];
  allowFreeText: boolean;
  /** While evaluating: the options and Reply are disabled. */
  disabled: boolean;
}

export interface InteractionCardView {
  form: false;
  /** "Confirmation needed" or "A quick question". */
  title: string;
  question: string;
  options: string[];
}

export interface SecureFormField {
  key: string;
  label: string;
  control: "text" | "masked" | "choice";
  /** Never set for credential fields. */
  initial: string;
  placeholder: string;
  choices: { value: string; label: string }[];
  /** Shown only when the "grantType" field has this value. */
  onlyWithGrant: "client_credentials" | "password" | null;
  /** autocomplete="off" (and never auto-filled for masked fields). */
  noAutocomplete: boolean;
}

export interface SecureFormView {
  form: true;
  title: string;
  intro: string;
  fields: SecureFormField[];
  error: string;
  saving: boolean;
  saveLabel: string;
  /** Keys of the fields that must not be blank for "Save securely" to be enabled. */
  requiredKeys: string[];
}
