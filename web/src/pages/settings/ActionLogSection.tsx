import { RefreshCw } from "lucide-preact";
import { SettingsBox } from "./SettingsBox";
import type { SettingsState } from "./SettingsState";
import { useSettingsIntent } from "./useSettingsIntent";
import styles from "./SettingsPage.module.css";

export function ActionLogSection(props: { actions: SettingsState["actions"] }) {
  const { actions } = props;
  const intent = useSettingsIntent();
  return (
    <SettingsBox
      title="Agent action log"
      aside={
        <button type="button" class="button small" disabled={actions.loading} onClick={() => intent("refreshActions")}>
          <RefreshCw size={14} class={actions.loading ? "spin" : undefined} aria-hidden="true" />
          Refresh
        </button>
      }
    >
      <p class={styles.help}>
        Recent imports, knowledge indexing, integration syncs, and report changes. Secret values are redacted.
      </p>
      {actions.rows.length === 0 ? (
        <p class={styles.help}>No agent actions recorded yet.</p>
      ) : (
        <ul class={styles.actionList}>
          {actions.rows.map((row) => (
            <li key={row.id} class={styles.action}>
              <div>
                <div class={styles.actionTitle}>{row.title}</div>
                <div class={styles.help}>{row.summary}</div>
              </div>
              <div class={styles.actionSide}>
                <span class={`${styles.pill} ${row.tone === "bad" ? styles.pillBad : styles.pillGood}`}>{row.status}</span>
                {row.time && <span class={styles.help}>{formatTime(row.time)}</span>}
              </div>
            </li>
          ))}
        </ul>
      )}
    </SettingsBox>
  );
}

function formatTime(text: string): string {
  const time = new Date(text);
  return Number.isNaN(time.getTime()) ? text : time.toLocaleString();
}
