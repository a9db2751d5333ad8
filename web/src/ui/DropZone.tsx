import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import { registerDrop } from "../bridge/BrowserRequests";
import { useView } from "./ViewContext";
import styles from "./DropZone.module.css";

function carriesFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes("Files");
}

/**
 * A zone that takes dropped files for `page` (intent "drop" {dropId}) and, on a click anywhere
 * outside its own buttons, asks for the file chooser (intent "chooseFiles"). Files dragged over
 * it highlight it.
 */
export function DropZone({ page, label, children }: { page: "data" | "knowledge"; label: string; children: ComponentChildren }) {
  const view = useView();
  const [over, setOver] = useState(false);
  return (
    <div
      class={over ? `${styles.zone} ${styles.over}` : styles.zone}
      aria-label={label}
      role="group"
      onClick={(event) => {
        if (!(event.target as HTMLElement).closest("button, a")) view.intent(page, "chooseFiles", {});
      }}
      onDragOver={(event) => {
        if (!carriesFiles(event)) return;
        event.preventDefault();
        event.stopPropagation();
        if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
        setOver(true);
      }}
      onDragLeave={(event) => {
        if (!(event.currentTarget as HTMLElement).contains(event.relatedTarget as Node | null)) setOver(false);
      }}
      onDrop={(event) => {
        if (!carriesFiles(event)) return;
        event.preventDefault();
        event.stopPropagation();
        setOver(false);
        const files = Array.from(event.dataTransfer?.files ?? []);
        if (files.length > 0) view.intent(page, "drop", { dropId: registerDrop(files) });
      }}
    >
      {children}
    </div>
  );
}
