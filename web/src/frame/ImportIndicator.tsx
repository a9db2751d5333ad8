import { LoaderCircle } from "lucide-preact";
import { useSlice } from "../ui/ViewContext";
import styles from "./ImportIndicator.module.css";

/** The "chat.import" slice: the chat's running import, or null when none runs. */
export interface ChatImportState {
  /** "Importing... 21 of 300 rows" */
  text: string;
}

/** The chat's running import, shown by the frame while another page is on screen. */
export function ImportIndicator() {
  const importing = useSlice("chat.import");
  if (!importing) return null;
  return (
    <p class={styles.frameImport} role="status">
      <LoaderCircle class="spin" size={14} aria-hidden="true" />
      {importing.text}
    </p>
  );
}
