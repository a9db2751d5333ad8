import { Paperclip } from "lucide-preact";
import { useEffect, useState } from "preact/hooks";
import { registerDrop } from "../../bridge/BrowserRequests";
import { useView } from "../../ui/ViewContext";
import styles from "./ChatPage.module.css";

function carriesFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes("Files");
}

/**
 * While files are dragged over the page, an overlay invites the drop; a drop hands the files to
 * the core. Every element entered raises the depth and every element left lowers it, so moving
 * between elements inside the page keeps the overlay and only leaving the page removes it.
 */
export function DropOverlay() {
  const view = useView();
  const [shown, setShown] = useState(false);

  useEffect(() => {
    let depth = 0;
    const enter = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      depth += 1;
      setShown(true);
    };
    const over = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      // Without this the drop would not be allowed, and a file dropped anywhere would replace the page.
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
    };
    const leave = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      depth = Math.max(0, depth - 1);
      if (depth === 0) setShown(false);
    };
    const drop = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      depth = 0;
      setShown(false);
      const files = Array.from(event.dataTransfer?.files ?? []);
      if (files.length > 0) view.intent("chat", "drop", { dropId: registerDrop(files) });
    };
    document.addEventListener("dragenter", enter);
    document.addEventListener("dragover", over);
    document.addEventListener("dragleave", leave);
    document.addEventListener("drop", drop);
    return () => {
      document.removeEventListener("dragenter", enter);
      document.removeEventListener("dragover", over);
      document.removeEventListener("dragleave", leave);
      document.removeEventListener("drop", drop);
    };
  }, [view]);

  if (!shown) return null;
  return (
    <div class="drop-overlay" aria-hidden="true">
      <div class={styles.dropTarget}>
        <Paperclip size={32} />
        <p class={styles.dropTitle}>Drop files to attach</p>
        <p class={styles.dropHint}>CSV, Excel, PDF, images — up to 20 MB each</p>
      </div>
    </div>
  );
}
