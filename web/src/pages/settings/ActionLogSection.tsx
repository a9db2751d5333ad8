import { RefreshCw } from "lucide-preact";
import { SettingsBox } from "./SettingsBox";
import type { ActionRow, SettingsState } from "./SettingsState";
import { useSettingsIntent } from "./useSettingsIntent";
import { classes } from "../../ui/classes";
import styles from "./SettingsPage.module.css";

const pillClass: Record<ActionRow["tone"], string> = { good: styles.pillGood, bad: styles.pillBad };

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
                <span class={classes(styles.pill, pillClass[row.tone])}>{row.status}</span>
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
