import { Save } from "lucide-preact";
import { BusyIcon, SettingsBox } from "./SettingsBox";
import type { LinkedWorkspace, SettingsState } from "./SettingsState";
import { useDraft, useSettingsIntent } from "./useSettingsIntent";
import { classes } from "../../ui/classes";
import styles from "./SettingsPage.module.css";

export function WorkspaceSection(props: { workspace: SettingsState["workspace"]; revision: number }) {
  const { workspace } = props;
  return (
    <SettingsBox title="Workspace">
      {workspace.linked ? (
        <LinkedWorkspaceFields workspace={workspace} revision={props.revision} />
      ) : (
        <p class={styles.help}>
          No workspace is linked to this account.{" "}
          <a class="link-button" href={workspace.setupUrl} target="_blank" rel="noopener noreferrer">
            Finish setup in the portal
          </a>
        </p>
      )}
    </SettingsBox>
  );
}

function LinkedWorkspaceFields(props: { workspace: LinkedWorkspace; revision: number }) {
  const { workspace } = props;
  const intent = useSettingsIntent();
  const [name, setName] = useDraft("workspaceName", workspace.name, props.revision);
  const [description, setDescription] = useDraft("description", workspace.description, props.revision);
  return (
    <>
      <label class={styles.field}>
        <span class={styles.fieldLabel}>Workspace name</span>
        <input class="text-input" type="text" value={name} onInput={(event) => setName(event.currentTarget.value)} />
      </label>
      <p class={styles.help}>
        ID: <span class={styles.mono}>{workspace.id}</span>
      </p>
      <div class={styles.row}>
        <button
          type="button"
          class="button primary"
          disabled={!workspace.canSaveName}
          onClick={() => intent("saveWorkspace")}
        >
          <BusyIcon busy={workspace.saving}>
            <Save size={16} aria-hidden="true" />
          </BusyIcon>
          Save workspace
        </button>
      </div>
      <label class={styles.field}>
        <span class={styles.fieldLabel}>What does your business do?</span>
        <textarea
          class={classes("text-input", styles.textarea)}
          rows={4}
          maxLength={4000}
          placeholder="Describe your products/services, customers, key operations, and what you want Tavrel to monitor."
          value={description}
          onInput={(event) => setDescription(event.currentTarget.value)}
        />
      </label>
      <p class={styles.help}>
        Used as background for relevant prompts and analysis; it is not treated as evidence for factual answers.
      </p>
      <div class={styles.row}>
        <button
          type="button"
          class="button"
          disabled={workspace.saving}
          onClick={() => intent("saveBusinessContext")}
        >
          Save business context
        </button>
      </div>
    </>
  );
}
