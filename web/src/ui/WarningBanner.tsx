import { TriangleAlert } from "lucide-preact";
import styles from "./WarningBanner.module.css";

/** The workspace pages' page-level warning line: one text the core gives. */
export function WarningBanner({ text }: { text: string }) {
  return (
    <p class={styles.banner} role="alert">
      <TriangleAlert size={16} aria-hidden="true" class={styles.icon} />
      <span class={styles.text}>{text}</span>
    </p>
  );
}
