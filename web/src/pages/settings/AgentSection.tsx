import { Bot, Save } from "lucide-preact";
import { BusyIcon, SettingsBox } from "./SettingsBox";
import type { SettingsState } from "./SettingsState";
import { useSettingsIntent } from "./useSettingsIntent";
import { useEffect, useState } from "preact/hooks";
import styles from "./SettingsPage.module.css";

export function AgentSection(props: { agent: SettingsState["agent"]; revision: number }) {
  const { agent } = props;
  const intent = useSettingsIntent();
  // The step field keeps what was typed; the core replaces it when its typing rule does.
  const [steps, setSteps] = useState(agent.maxIterations);
  useEffect(() => setSteps(agent.maxIterations), [props.revision]);
  return (
    <SettingsBox title="Agent & AI Feed" icon={<Bot size={18} aria-hidden="true" />}>
      <label class={styles.field}>
        <span class={styles.fieldLabel}>Default chat mode</span>
        <select
          class="text-input"
          value={agent.defaultMode}
          onChange={(event) =>
            intent("setDefaultMode", { value: event.currentTarget.value as SettingsState["agent"]["defaultMode"] })
          }
        >
          <option value="agent">Agent — multi-step investigation</option>
          <option value="chat">Chat — single-pass answer</option>
        </select>
      </label>
      <p class={styles.help}>Token usage and response time are always shown under agent answers.</p>
      <label class={styles.field}>
        <span class={styles.fieldLabel}>Maximum investigation steps</span>
        <input
          class="text-input"
          type="number"
          min={1}
          max={12}
          value={steps}
          disabled={!agent.workspaceScoped}
          onInput={(event) => {
            setSteps(event.currentTarget.value);
            intent("setMaxIterations", { value: event.currentTarget.value });
          }}
        />
      </label>
      <p class={styles.help}>
        How many tool/reasoning loops the agent may run per turn (1–12). Higher values allow deeper investigations but
        use more tokens.
      </p>
      <label class={styles.switchRow}>
        <input
          type="checkbox"
          checked={agent.aiFeedEnabled}
          disabled={!agent.workspaceScoped}
          onChange={(event) => intent("setAiFeed", { value: event.currentTarget.checked })}
        />
        <span>
          <span class={styles.fieldLabel}>Daily AI Feed refresh</span>
          <span class={styles.note}>
            When off, automated daily generation stops for this workspace. The manual Generate button in AI Feed still
            works.
          </span>
        </span>
      </label>
      <div class={styles.row}>
        <button
          type="button"
          class="button primary"
          disabled={!agent.canSave}
          onClick={() => intent("saveAgentSettings")}
        >
          <BusyIcon busy={agent.saving}>
            <Save size={16} aria-hidden="true" />
          </BusyIcon>
          Save agent settings
        </button>
      </div>
      {!agent.workspaceScoped && (
        <p class={styles.help}>Workspace-scoped settings (steps, AI Feed) require a linked workspace.</p>
      )}
    </SettingsBox>
  );
}
