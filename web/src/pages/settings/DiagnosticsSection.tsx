import { CircleCheck, CircleX, Shield } from "lucide-preact";
import { BusyIcon, SettingsBox } from "./SettingsBox";
import type { SettingsState } from "./SettingsState";
import { useSettingsIntent } from "./useSettingsIntent";
import { classes } from "../../ui/classes";
import styles from "./SettingsPage.module.css";

const buildTime = new Date(__BUILD_TIME__).toLocaleString();

export function DiagnosticsSection(props: { diagnostics: SettingsState["diagnostics"] }) {
  const { diagnostics } = props;
  const intent = useSettingsIntent();
  const result = diagnostics.result;
  return (
    <SettingsBox title="Diagnostics" icon={<Shield size={18} aria-hidden="true" />}>
      <p class={styles.help}>
        API base: <span class={styles.mono}>{diagnostics.apiBase}</span>
      </p>
      <p class={styles.help}>Frontend build: {buildTime}</p>
      <div class={styles.row}>
        <button
          type="button"
          class="button"
          disabled={diagnostics.testing}
          onClick={() => intent("testConnection")}
        >
          <BusyIcon busy={diagnostics.testing}>{null}</BusyIcon>
          Test API connection
        </button>
      </div>
      {result && (
        <div class={classes(styles.result, result.ok ? styles.ok : styles.error)} role="status">
          {result.ok ? <CircleCheck size={16} aria-hidden="true" /> : <CircleX size={16} aria-hidden="true" />}
          <span>
            {result.text}
            <span class={styles.resultTime}>{new Date(result.timeMs).toLocaleString()}</span>
          </span>
        </div>
      )}
    </SettingsBox>
  );
}
