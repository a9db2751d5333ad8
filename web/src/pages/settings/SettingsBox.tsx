import type { ComponentChildren } from "preact";
import { LoaderCircle } from "lucide-preact";
import styles from "./SettingsPage.module.css";

/** One bordered section of the settings page, named by its heading. */
export function SettingsBox(props: { title: string; icon?: ComponentChildren; aside?: ComponentChildren; children: ComponentChildren }) {
  const headingId = `settings-${props.title.replace(/[^A-Za-z]+/g, "-").toLowerCase()}`;
  return (
    <section class={styles.box} aria-labelledby={headingId}>
      <div class={styles.boxHead}>
        <div>
          <h2 class={styles.boxTitle} id={headingId}>
            {props.icon}
            {props.title}
          </h2>
        </div>
        {props.aside}
      </div>
      {props.children}
    </section>
  );
}

/** The icon of a button, or a spinner while its action runs. */
export function BusyIcon(props: { busy: boolean; children: ComponentChildren }) {
  return props.busy ? <LoaderCircle size={16} class="spin" aria-hidden="true" /> : <>{props.children}</>;
}
