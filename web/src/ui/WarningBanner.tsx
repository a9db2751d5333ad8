import { TriangleAlert } from "lucide-preact";
import styles from "./WarningBanner.module.css";

/** The workspace pages' warning line: amber text with a warning triangle. */
export function WarningBanner({ text }: { text: string }) {
  return (
    <div class={styles.banner} role="alert">
      <TriangleAlert size={16} aria-hidden="true" />
      <p class={styles.text}>{text}</p>
    </div>
  );
}
