// View states of the chat as the core publishes them, small and complete, for component tests.
import type {
  ChatLiveState,
  ChatMessagesPart,
  ChatPageState,
  DatasetCardView,
  DecisionCardView,
  ImportChoiceView,
  MessageView,
  RichView,
  SecureFormField,
  SecureFormView,
} from "../src/pages/chat/ChatStates";

export function pageState(change: Partial<ChatPageState> = {}): ChatPageState {
  return {
    header: { mode: "agent", tokensText: "" },
    notice: "",
    empty: null,
    composer: {
      inputRevision: 0,
      input: "",
      staged: [],
      busy: false,
      sending: false,
      canSend: false,
      humanCheck: null,
    },
    cards: { decision: null, importChoice: null, interaction: null, regenerate: false },
    ...change,
  };
}

export function composerState(change: Partial<ChatPageState["composer"]> = {}): ChatPageState {
  return pageState({ composer: { ...pageState().composer, ...change } });
}

export function assistantMessage(change: Partial<MessageView> = {}): MessageView {
  return {
    role: "assistant",
    html: "<p>Answer</p>",
    error: false,
    sources: [],
    footer: "",
    datasetCard: null,
    rich: null,
    ...change,
  };
}

export function userMessage(text: string): MessageView {
  return { role: "user", text, error: false, sources: [], footer: "", datasetCard: null, rich: null };
}

/** The messages of a conversation of one part, the slice "chat.messages.0". */
export function messagesState(...messages: MessageView[]): ChatMessagesPart {
  return { first: 0, messages };
}

/** The "chat.messages" slice of a conversation of one part. */
export const onePart = { "chat.messages": { parts: 1 } };

export function liveState(change: Partial<ChatLiveState> = {}): ChatLiveState {
  return { bubble: [], settled: 0, settledSlices: "", working: null, ...change };
}

export function richView(change: Partial<RichView> = {}): RichView {
  return { title: "", summary: "", metrics: [], notes: [], charts: [], tables: [], ...change };
}

/** A table of `count` rows of one cell each: "row 1", "row 2", … */
export function tableOf(title: string, count: number): RichView["tables"][number] {
  return { title, columns: ["Name"], rows: Array.from({ length: count }, (_, index) => [`row ${index + 1}`]) };
}

export function datasetCard(change: Partial<DatasetCardView> = {}): DatasetCardView {
  return {
    sourceName: "orders",
    countsLine: "3 of 3 rows · 2 fields",
    badges: [],
    knowledgeError: "",
    fields: [],
    summariseQuestion: "Summarise orders and highlight what needs attention. Do not print the dataset.",
    standsOutQuestion: "What should I investigate first in orders? Do not print the dataset.",
    preview: null,
    ...change,
  };
}

const kinds = ["number", "date", "boolean", "text"] as const;

/** `count` fields named field1, field2, …, of the four kinds in turn. */
export function fieldsOf(count: number): DatasetCardView["fields"] {
  return Array.from({ length: count }, (_, index) => ({
    kind: kinds[index % kinds.length] ?? "text",
    name: `field${index + 1}`,
    tooltip: `Ask about field${index + 1}`,
    question: `Tell me about field${index + 1}`,
  }));
}

export function importChoice(change: Partial<ImportChoiceView> = {}): ImportChoiceView {
  return {
    heading: "Add this file to your workspace",
    subtitle: "Choose how Tavrel should use it. Nothing is saved until you import.",
    questionLine: "",
    files: [{ name: "orders.csv", detail: "3 rows · 2 fields", error: "" }],
    detectedFields: { names: ["id", "total"], more: "" },
    showDataChoices: true,
    analytics: true,
    knowledge: false,
    feed: false,
    error: "",
    busy: false,
    importLabel: "Import",
    progress: "",
    importDisabled: false,
    ...change,
  };
}

export function decisionCard(change: Partial<DecisionCardView> = {}): DecisionCardView {
  return {
    question: "What should I do with orders.csv?",
    detail: "",
    options: [
      { id: "usage:conversation", label: "Use it for this chat", description: "Nothing is kept", suggested: true, cancel: false },
      { id: "confirm:cancel", label: "Cancel", description: "", suggested: false, cancel: true },
    ],
    allowFreeText: true,
    disabled: false,
    ...change,
  };
}

function field(key: string, label: string, change: Partial<SecureFormField> = {}): SecureFormField {
  return {
    key,
    label,
    control: "text",
    initial: "",
    placeholder: "",
    choices: [],
    onlyWithGrant: null,
    noAutocomplete: false,
    ...change,
  };
}

/** The secure setup form; `initial` gives starting values by key, credentials included on purpose. */
export function secureForm(initial: Record<string, string> = {}, change: Partial<SecureFormView> = {}): SecureFormView {
  const start = (key: string) => initial[key] ?? "";
  const clientCredentials = { onlyWithGrant: "client_credentials" } as const;
  return {
    form: true,
    title: "Secure integration setup",
    intro: "Connect your sales API. Credentials below are saved directly to workspace settings and are not sent back to chat.",
    fields: [
      field("name", "Integration name", { initial: start("name"), placeholder: "e.g. Sales API" }),
      field("dataUrl", "Data endpoint URL", { initial: start("dataUrl") }),
      field("grantType", "Authentication", {
        control: "choice",
        initial: start("grantType") || "client_credentials",
        choices: [
          { value: "client_credentials", label: "Client credentials" },
          { value: "password", label: "Username/password" },
        ],
      }),
      field("clientId", "Client ID", { ...clientCredentials, initial: start("clientId"), noAutocomplete: true }),
      field("clientSecret", "Client secret", { ...clientCredentials, control: "masked", initial: start("clientSecret") }),
      field("apiKey", "API key (if required)", { ...clientCredentials, control: "masked", initial: start("apiKey") }),
      field("username", "Username", { onlyWithGrant: "password", initial: start("username") }),
      field("password", "Password", { onlyWithGrant: "password", control: "masked", initial: start("password") }),
      field("scope", "Scope (optional)", { initial: start("scope") }),
    ],
    error: "",
    saving: false,
    saveLabel: "Save securely",
    requiredKeys: ["name", "dataUrl"],
    ...change,
  };
}
