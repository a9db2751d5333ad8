/**
 * "page.settings": the settings page as the core publishes it. The view keeps only the typed
 * text of its fields, sends each edit ("edit" { field, value }) and takes the core's values over
 * its drafts whenever `revision` changes (a load, a found chat, a saved name or step value).
 * Its intents are `SettingsIntents` below.
 */
export interface SettingsState {
  loading: boolean;
  status: { kind: "ok" | "error"; text: string } | null;
  revision: number;
  profile: { displayName: string; email: string; saving: boolean };
  plan: {
    title: string;
    buttonText: string;
    url: string;
    usageText: string | null;
    bar: { percent: number; tone: "red" | "amber" | "primary" } | null;
  };
  workspace: LinkedWorkspace | { linked: false; setupUrl: string };
  notifications: NotificationSectionState;
  agent: {
    defaultMode: "agent" | "chat";
    maxIterations: string;
    aiFeedEnabled: boolean;
    workspaceScoped: boolean;
    saving: boolean;
    canSave: boolean;
  };
  keys: {
    portalUrl: string;
    record: { datasetId: string; apiKey: string; documentLimit: string; agentName: string } | null;
  };
  diagnostics: { apiBase: string; testing: boolean; result: { ok: boolean; text: string; timeMs: number } | null };
  actions: { loading: boolean; rows: ActionRow[] };
}

export interface LinkedWorkspace {
  linked: true;
  id: string;
  name: string;
  description: string;
  saving: boolean;
  canSaveName: boolean;
}

export interface ActionRow {
  id: string | number;
  title: string;
  summary: string;
  status: string;
  tone: "good" | "bad";
  /** ISO 8601 text, empty when the entry has no time. */
  time: string;
}

export interface NotificationSectionState {
  channels: { email: string; emailReady: boolean; telegram: string; telegramReady: boolean } | null;
  proactive: boolean;
  native: boolean;
  minSeverity: "low" | "medium" | "high";
  emailEnabled: boolean;
  emailAddress: string;
  emailPlaceholder: string;
  telegramEnabled: boolean;
  chatId: string;
  botName: string;
  botLink: string;
  saving: boolean;
  testing: "email" | "telegram" | null;
  finding: boolean;
  switching: boolean;
  sendingDigest: boolean;
  botConflict: boolean;
  /** Only when several chats were found. */
  chats: { id: string; label: string }[];
  proactiveDisabled: boolean;
  nativeDisabled: boolean;
  severityDisabled: boolean;
  channelBoxesDisabled: boolean;
  emailAddressDisabled: boolean;
  sendTestEmailDisabled: boolean;
  emailNote: boolean;
  chatIdDisabled: boolean;
  findDisabled: boolean;
  sendTestMessageDisabled: boolean;
  telegramNote: boolean;
  saveDisabled: boolean;
  digestDisabled: boolean;
}

/** A text field the core keeps as the user types it. */
export type SettingsField = "displayName" | "workspaceName" | "description" | "emailAddress" | "chatId";

/** A switch of the notification preferences, saved at once. */
export type PreferenceChange =
  | { name: "proactive" | "native" | "emailEnabled" | "telegramEnabled"; value: boolean }
  | { name: "minSeverity"; value: NotificationSectionState["minSeverity"] };

/** The settings page's intents (page "settings"): each name with its args. */
export interface SettingsIntents {
  reload: Record<string, never>;
  edit: { field: SettingsField; value: string };
  /** The step field's text as typed; the core applies its typing rule. */
  setMaxIterations: { value: string };
  setDefaultMode: { value: SettingsState["agent"]["defaultMode"] };
  setAiFeed: { value: boolean };
  saveProfile: Record<string, never>;
  saveWorkspace: Record<string, never>;
  saveBusinessContext: Record<string, never>;
  saveAgentSettings: Record<string, never>;
  testConnection: Record<string, never>;
  refreshActions: Record<string, never>;
  setPreference: PreferenceChange;
  savePreferences: Record<string, never>;
  sendTest: { channel: "email" | "telegram" };
  findChat: Record<string, never>;
  useBotForTavrel: Record<string, never>;
  /** The chooser's entry; the empty first entry gives "". */
  chooseChat: { id: string };
  sendDigest: Record<string, never>;
}
