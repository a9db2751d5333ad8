// The JSON messages exchanged with the core, in both transports.

export type SizeClass = "wide" | "narrow";

export interface Route {
  path: string;
  query: Record<string, string>;
}

export type ViewMessage =
  | {
      type: "hello";
      /** The same for every hello of one page load; a new one tells the core the view was reloaded. */
      pageId: string;
      location: { scheme: string; host: string };
      locale: string;
      timeZone: string;
      sizeClass: SizeClass;
      /** Session storage holds "1" under "tavrel_human_verified". */
      humanVerified: boolean;
    }
  | ({ type: "route" } & Route)
  | { type: "intent"; page: string; name: string; args: Record<string, unknown> }
  | { type: "visibility"; visible: boolean }
  | { type: "focus"; focused: boolean }
  | { type: "reply"; id: number; value: unknown }
  | { type: "reply"; id: number; error: string }
  | { type: "ack"; slice: string }
  | {
      type: "fetchHead";
      id: number;
      status: number;
      statusText: string;
      url: string;
      headers: [string, string][];
    }
  | { type: "fetchChunk"; id: number; base64: string }
  | { type: "fetchEnd"; id: number }
  | { type: "fetchError"; id: number; message: string };

export type ToastVariant = "default" | "destructive" | "success";

export interface Toast {
  id: string;
  title: string;
  description: string;
  variant: ToastVariant;
  /** How long it stays on screen. */
  durationMs: number;
  /** One button that moves to a route. */
  action: { label: string; route: string } | null;
}

export type Args = Record<string, unknown>;

export type CoreMessage =
  | { type: "state"; slice: string; value: unknown }
  | { type: "navigate"; route: string; replace: boolean }
  | { type: "toast"; toast: Toast }
  | { type: "request"; id: number; kind: string; args: Args }
  | { type: "fetchCancel"; id: number };

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function text(value: unknown): string {
  return typeof value === "string" ? value : typeof value === "number" ? String(value) : "";
}

function toastOf(value: unknown): Toast | null {
  if (!isObject(value)) return null;
  const id = text(value["id"]);
  if (!id) return null;
  const variant = value["variant"];
  const duration = value["durationMs"];
  const action = value["action"];
  const label = isObject(action) ? text(action["label"]) : "";
  const route = isObject(action) ? text(action["route"]) : "";
  return {
    id,
    title: text(value["title"]),
    description: text(value["description"]),
    variant: variant === "destructive" || variant === "success" ? variant : "default",
    durationMs: typeof duration === "number" && duration > 0 && duration <= 60000 ? duration : 5000,
    action: label && route.startsWith("/") ? { label, route } : null,
  };
}

/** Reads one message from the core; null when the text is not a message the view knows. */
export function parseCoreMessage(jsonText: string): CoreMessage | null {
  let data: unknown;
  try {
    data = JSON.parse(jsonText);
  } catch {
    return null;
  }
  if (!isObject(data)) return null;
  const id = data["id"];
  switch (data["type"]) {
    case "state":
      return typeof data["slice"] === "string" && data["slice"] && "value" in data
        ? { type: "state", slice: data["slice"], value: data["value"] }
        : null;
    case "navigate":
      return typeof data["route"] === "string"
        ? { type: "navigate", route: data["route"], replace: data["replace"] === true }
        : null;
    case "toast": {
      const toast = toastOf(data["toast"]);
      return toast ? { type: "toast", toast } : null;
    }
    case "request":
      return Number.isInteger(id) && typeof data["kind"] === "string"
        ? {
            type: "request",
            id: id as number,
            kind: data["kind"],
            args: isObject(data["args"]) ? data["args"] : {},
          }
        : null;
    case "fetchCancel":
      return Number.isInteger(id) ? { type: "fetchCancel", id: id as number } : null;
    default:
      return null;
  }
}
