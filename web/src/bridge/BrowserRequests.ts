import type { RequestHandler } from "./Bridge";
import type { Args } from "./Messages";
import { pageId } from "./pageId";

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

/** The type of every upload's body, which the desktop shell requires before it reads one. */
export const uploadContentType = "application/octet-stream";

/** The largest file whose bytes the view hands to the core (the shell refuses larger ones). */
export const maxHandedOverBytes = 20 * 1024 * 1024;

interface HandedOverFile {
  name: string;
  type: string;
  size: number;
}

/**
 * Hands each file's bytes to the core as the answer to request `id` of this page, then tells it which files
 * they were. A file too large to hand over is listed with its size only, so the core can say so.
 */
export async function handOverFiles(files: File[], id: number): Promise<HandedOverFile[]> {
  for (const [index, file] of files.entries()) {
    if (file.size > maxHandedOverBytes) continue;
    // The bytes themselves, never the File: the desktop shell cannot read a Blob-backed body.
    const response = await fetch(`/__bridge/file?page=${pageId}&id=${id}&index=${index}`, {
      method: "POST",
      headers: { "Content-Type": uploadContentType },
      body: await file.arrayBuffer(),
    });
    if (!response.ok) throw new Error(`Could not hand over "${file.name}" (status ${response.status})`);
  }
  return files.map((file) => ({ name: file.name, type: file.type, size: file.size }));
}

async function chooseFiles(args: Args, id: number): Promise<HandedOverFile[]> {
  return handOverFiles(await pickFiles(args), id);
}

// The files of each drop on the chat page, kept until the core asks for them ("takeDroppedFiles").
const drops = new Map<number, File[]>();
let lastDropId = 0;

/** Keeps the files of a drop under a new id, which the view tells the core. */
export function registerDrop(files: File[]): number {
  lastDropId += 1;
  drops.set(lastDropId, files);
  return lastDropId;
}

/** The files of a drop, once: taking them forgets them. */
export function takeDrop(dropId: number): File[] {
  const files = drops.get(dropId) ?? [];
  drops.delete(dropId);
  return files;
}

/** The files of a drop the chat page registered, handed over like chosen files. */
function takeDroppedFiles(args: Args, id: number): Promise<HandedOverFile[]> {
  const dropId = args["dropId"];
  return handOverFiles(typeof dropId === "number" ? takeDrop(dropId) : [], id);
}

function sessionStorageSet(args: Args): null {
  window.sessionStorage.setItem(textArg(args, "key"), textArg(args, "value"));
  return null;
}

/** The requests of the core that the view answers with the web view's own facilities. */
export function browserRequests(): Record<string, RequestHandler> {
  return {
    confirm: (args) => window.confirm(textArg(args, "message")),
    openWindow,
    clipboard: (args) => navigator.clipboard.writeText(textArg(args, "text")).then(() => null),
    saveFile,
    chooseFiles,
    takeDroppedFiles,
    sessionStorageSet,
    notificationPermission: () => typeof Notification !== "undefined" && Notification.permission === "granted",
  };
}
