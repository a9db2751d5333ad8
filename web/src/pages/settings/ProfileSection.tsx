import { Save } from "lucide-preact";
import { BusyIcon, SettingsBox } from "./SettingsBox";
import type { SettingsState } from "./SettingsState";
import { useDraft, useSettingsIntent } from "./useSettingsIntent";
import { classes } from "../../ui/classes";
import styles from "./SettingsPage.module.css";

export function ProfileSection(props: { profile: SettingsState["profile"]; revision: number }) {
  const { profile } = props;
  const intent = useSettingsIntent();
  const [name, setName] = useDraft("displayName", profile.displayName, props.revision);
  return (
    <SettingsBox title="Profile">
      <label class={styles.field}>
        <span class={styles.fieldLabel}>Display name</span>
        <input class="text-input" type="text" value={name} onInput={(event) => setName(event.currentTarget.value)} />
      </label>
      <label class={classes(styles.field, styles.readOnly)}>
        <span class={styles.fieldLabel}>Email</span>
        <input class="text-input" type="email" value={profile.email} readOnly />
      </label>
      <div class={styles.row}>
        <button type="button" class="button primary" disabled={profile.saving} onClick={() => intent("saveProfile")}>
          <BusyIcon busy={profile.saving}>
            <Save size={16} aria-hidden="true" />
          </BusyIcon>
          Save profile
        </button>
      </div>
    </SettingsBox>
  );
}
