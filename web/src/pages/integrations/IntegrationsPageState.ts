/** The "page.integrations" slice; every text is the core's. Intents go to the page "integrations". */
export interface IntegrationsPageState {
  title: string;
  subtitle: string;
  refreshText: string;
  askText: string;
  newText: string;
  loading: boolean;
  /** The warning banner's text. */
  error: string | null;
  /** "Loading integrations...", while loading. */
  loadingText?: string;
  /** Shown when nothing is listed and the editor is closed. */
  emptyText?: string;
  editor: IntegrationEditor | null;
  cards: IntegrationCard[];
  buttons: {
    test: ActionButton;
    fetch: ActionButton;
    sync: ActionButton;
    edit: { tip: string };
    delete: { tip: string };
  };
  footText: string;
}

export interface ActionButton {
  text: string;
  tip: string;
}

export interface IntegrationCard {
  id: string;
  name: string;
  enabled: boolean;
  /** "enabled" or "disabled". */
  badge: string;
  /** The type, the endpoint count and the last synchronisation. */
  line: string;
  /** Its Test, Fetch or Sync runs: spinners, and the actions are disabled. */
  running: boolean;
  /** Test, Fetch and Sync are disabled (running, or no endpoints). */
  actionsDisabled: boolean;
  /** "Disable" or "Enable". */
  toggleText: string;
  chips: { id: string; text: string }[];
  result: { success: boolean; text: string } | null;
}

export interface EditorField {
  field: string;
  label: string;
  /** A secret's value never leaves the core: its field says only whether one is set. */
  kind: "text" | "secret" | "select";
  value?: string;
  placeholder?: string;
  options?: { value: string; label: string }[];
  secretSet?: boolean;
}

export interface IntegrationEditor {
  /** The working copy's integration id. */
  id: string;
  title: string;
  closeText: string;
  fields: EditorField[];
  endpointsTitle: string;
  addEndpointText: string;
  noEndpointsText?: string;
  endpoints: { id: string; fields: EditorField[]; removeText: string }[];
  checks: { field: string; label: string; checked: boolean }[];
  saveText: string;
  cancelText: string;
  saving: boolean;
}

/** The intents of the page "integrations". */
export interface IntegrationsIntents {
  refresh: Record<string, never>;
  /** Opens the chat with the question that asks for help with a connection. */
  askTavrel: Record<string, never>;
  newIntegration: Record<string, never>;
  edit: { id: string };
  /** Close and Cancel: the working copy is discarded. */
  closeEditor: Record<string, never>;
  /** A field or check box of the working copy changed. */
  setField: { field: string; value: string | boolean };
  addEndpoint: Record<string, never>;
  removeEndpoint: { endpointId: string };
  setEndpointField: { endpointId: string; field: string; value: string };
  save: Record<string, never>;
  toggle: { id: string };
  delete: { id: string };
  test: { id: string };
  fetch: { id: string };
  sync: { id: string };
}
