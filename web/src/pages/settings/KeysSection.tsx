import { KeyRound } from "lucide-preact";
import { SettingsBox } from "./SettingsBox";
import type { SettingsState } from "./SettingsState";
import styles from "./SettingsPage.module.css";

export function KeysSection(props: { keys: SettingsState["keys"] }) {
  const { record, portalUrl } = props.keys;
  return (
    <SettingsBox title="Agent & knowledge keys" icon={<KeyRound size={18} aria-hidden="true" />}>
      {record ? (
        <dl class={styles.cells}>
          <Cell term="Knowledge dataset" value={record.datasetId} mono />
          <Cell term="API key" value={record.apiKey} mono />
          <Cell term="Document limit" value={record.documentLimit} />
          <Cell term="Agent name" value={record.agentName} />
        </dl>
      ) : (
        <p class={styles.help}>No knowledge keys are provisioned for this account yet.</p>
      )}
      <div class={styles.row}>
        <a class="link-button" href={portalUrl} target="_blank" rel="noopener noreferrer">
          Manage keys in the portal
        </a>
      </div>
      <p class={styles.help}>Keys are provisioned centrally and used server-side; they are never stored in this app.</p>
    </SettingsBox>
  );
}

function Cell(props: { term: string; value: string; mono?: boolean }) {
  return (
    <div class={styles.cell}>
      <dt>{props.term}</dt>
      <dd class={props.mono ? styles.mono : undefined}>{props.value}</dd>
    </div>
  );
}
