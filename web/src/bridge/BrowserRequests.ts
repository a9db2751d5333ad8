import type { RequestHandler } from "./Bridge";
import type { Args } from "./Messages";

const outwardSchemes = ["http:", "https:", "mailto:", "tel:"];
// Long enough for the browser to have taken the file, short enough not to hold the text for the page's life.
const downloadUrlLifetimeMs = 60000;

function textArg(args: Args, name: string): string {
  const value = args[name];
  return typeof value === "string" ? value : "";
}

function openWindow(args: Args): null {
  const url = new URL(textArg(args, "url"), window.location.href);
  if (!outwardSchemes.includes(url.protocol)) throw new Error(`Refused to open "${url.protocol}" addresses`);
  window.open(url.href, "_blank", "noopener");
  return null;
}

function saveFile(args: Args): null {
  const blob = new Blob([textArg(args, "text")], { type: textArg(args, "mimeType") || "text/plain" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = textArg(args, "fileName") || "download";
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), downloadUrlLifetimeMs);
  return null;
}

/** Opens the file chooser at once (it must open while the core's message is handled). */
function pickFiles(args: Args): Promise<File[]> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.multiple = args["multiple"] !== false;
    input.accept = textArg(args, "accept");
    input.hidden = true;
    const finish = (files: File[]) => {
      input.remove();
      resolve(files);
    };
    input.addEventListener("change", () => finish([...(input.files ?? [])]), { once: true });
    input.addEventListener("cancel", () => finish([]), { once: true });
    document.body.append(input);
    input.click();
  });
}

/** Hands each chosen file's bytes to the core, then tells it which files they were. */
async function chooseFiles(args: Args, id: number): Promise<{ name: string; type: string; size: number }[]> {
  const files = await pickFiles(args);
  for (const [index, file] of files.entries()) {
    const response = await fetch(`/__bridge/file?id=${id}&index=${index}`, { method: "POST", body: file });
    if (!response.ok) throw new Error(`Could not hand over "${file.name}" (status ${response.status})`);
  }
  return files.map((file) => ({ name: file.name, type: file.type, size: file.size }));
}

/** The requests of the core that the view answers with the web view's own facilities. */
export function browserRequests(): Record<string, RequestHandler> {
  return {
    confirm: (args) => window.confirm(textArg(args, "message")),
    openWindow,
    clipboard: (args) => navigator.clipboard.writeText(textArg(args, "text")).then(() => null),
    saveFile,
    chooseFiles,
    notificationPermission: () => typeof Notification !== "undefined" && Notification.permission === "granted",
  };
}
