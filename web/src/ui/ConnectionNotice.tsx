import { LoaderCircle } from "lucide-preact";
import { useObservable, useView } from "./ViewContext";
import styles from "./ConnectionNotice.module.css";

/** Shown while the web host's link to the core is being opened again. */
export function ConnectionNotice() {
  const state = useObservable(useView().connection);
  if (state !== "reconnecting") return null;
  return (
    <div class={styles.connectionNotice} role="status">
      <LoaderCircle class="spin" size={14} aria-hidden="true" />
      Reconnecting…
    </div>
  );
}
