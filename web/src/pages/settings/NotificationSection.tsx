import { Bell, Mail, MessageCircle, Save, Send } from "lucide-preact";
import { BusyIcon, SettingsBox } from "./SettingsBox";
import type { NotificationSectionState, PreferenceChange } from "./SettingsState";
import { useDraft, useSettingsIntent } from "./useSettingsIntent";
import { classes } from "../../ui/classes";
import styles from "./SettingsPage.module.css";

export function NotificationSection(props: { section: NotificationSectionState; revision: number }) {
  const { section } = props;
  const intent = useSettingsIntent();
  const [address, setAddress] = useDraft("emailAddress", section.emailAddress, props.revision);
  const [chatId, setChatId] = useDraft("chatId", section.chatId, props.revision);
  const setPreference = (change: PreferenceChange) => intent("setPreference", change);
  const channels = section.channels;
  return (
    <SettingsBox
      title="Notifications"
      icon={<Bell size={18} aria-hidden="true" />}
      aside={
        channels && (
          <div class={styles.channelLines}>
            <div class={channels.emailReady ? styles.ready : undefined}>Email: {channels.email}</div>
            <div class={channels.telegramReady ? styles.ready : undefined}>Telegram: {channels.telegram}</div>
          </div>
        )
      }
    >
      <p class={styles.help}>Tavrel checks for new insights and pushes them to the channels you choose.</p>
      <Switch
        label="Proactive insights and alerts"
        note="The agent polls for new insights in the background."
        checked={section.proactive}
        disabled={section.proactiveDisabled}
        onChange={(value) => setPreference({ name: "proactive", value })}
      />
      <Switch
        label="Desktop notifications"
        note="Show a native notification when the agent finds something important."
        checked={section.native}
        disabled={section.nativeDisabled}
        onChange={(value) => setPreference({ name: "native", value })}
      />
      <label class={styles.field}>
        <span class={styles.fieldLabel}>Minimum severity</span>
        <select
          class="text-input"
          value={section.minSeverity}
          disabled={section.severityDisabled}
          onChange={(event) =>
            setPreference({ name: "minSeverity", value: event.currentTarget.value as NotificationSectionState["minSeverity"] })
          }
        >
          <option value="low">Low and above — everything</option>
          <option value="medium">Medium and above — recommended</option>
          <option value="high">High only — critical issues</option>
        </select>
      </label>

      <hr class={styles.rule} />
      <div class={styles.boxHead}>
        <h3 class={styles.boxTitle}>
          <Mail size={16} aria-hidden="true" />
          Email
        </h3>
        <label class={styles.switchRow}>
          <input
            type="checkbox"
            aria-label="Email enabled"
            checked={section.emailEnabled}
            disabled={section.channelBoxesDisabled}
            onChange={(event) => setPreference({ name: "emailEnabled", value: event.currentTarget.checked })}
          />
          Enabled
        </label>
      </div>
      <input
        class="text-input"
        type="email"
        aria-label="Email address for notifications"
        placeholder={section.emailPlaceholder}
        value={address}
        disabled={section.emailAddressDisabled}
        onInput={(event) => setAddress(event.currentTarget.value)}
      />
      <div class={styles.row}>
        <button
          type="button"
          class="button"
          disabled={section.sendTestEmailDisabled}
          onClick={() => intent("sendTest", { channel: "email" })}
        >
          <BusyIcon busy={section.testing === "email"}>
            <Send size={16} aria-hidden="true" />
          </BusyIcon>
          Send test email
        </button>
      </div>
      {section.emailNote && <p class={styles.warningNote}>SMTP is not configured on the API server.</p>}

      <hr class={styles.rule} />
      <div class={styles.boxHead}>
        <h3 class={styles.boxTitle}>
          <MessageCircle size={16} aria-hidden="true" />
          Telegram
        </h3>
        <label class={styles.switchRow}>
          <input
            type="checkbox"
            aria-label="Telegram enabled"
            checked={section.telegramEnabled}
            disabled={section.channelBoxesDisabled}
            onChange={(event) => setPreference({ name: "telegramEnabled", value: event.currentTarget.checked })}
          />
          Enabled
        </label>
      </div>
      <p class={styles.help}>
        1. Open{" "}
        <a class="link-button" href={section.botLink} target="_blank" rel="noopener noreferrer">
          {section.botName}
        </a>{" "}
        in Telegram and press <strong>Start</strong>. 2. Click <strong>Find my chat</strong>.
      </p>
      <div class={styles.row}>
        <input
          class="text-input"
          type="text"
          aria-label="Telegram chat ID"
          placeholder="Telegram chat ID"
          value={chatId}
          disabled={section.chatIdDisabled}
          onInput={(event) => setChatId(event.currentTarget.value)}
        />
        <button type="button" class="button" disabled={section.findDisabled} onClick={() => intent("findChat")}>
          <BusyIcon busy={section.finding}>
            <MessageCircle size={16} aria-hidden="true" />
          </BusyIcon>
          Find my chat
        </button>
      </div>
      {section.botConflict && (
        <div class={styles.conflict}>
          <p class={styles.conflictText}>
            The notification bot is currently attached to another integration. Switching it to Tavrel removes that
            webhook so the agent can read your chat.
          </p>
          <button
            type="button"
            class={classes("button", styles.conflictButton)}
            disabled={section.switching}
            onClick={() => intent("useBotForTavrel")}
          >
            <BusyIcon busy={section.switching}>{null}</BusyIcon>
            Use this bot for Tavrel notifications
          </button>
        </div>
      )}
      {section.chats.length > 0 && (
        <select
          class="text-input"
          aria-label="Telegram chat"
          value={section.chats.some((chat) => chat.id === chatId) ? chatId : ""}
          onChange={(event) => intent("chooseChat", { id: event.currentTarget.value })}
        >
          <option value="">Choose a Telegram chat…</option>
          {section.chats.map((chat) => (
            <option key={chat.id} value={chat.id}>
              {chat.label}
            </option>
          ))}
        </select>
      )}
      <div class={styles.row}>
        <button
          type="button"
          class="button"
          disabled={section.sendTestMessageDisabled}
          onClick={() => intent("sendTest", { channel: "telegram" })}
        >
          <BusyIcon busy={section.testing === "telegram"}>
            <Send size={16} aria-hidden="true" />
          </BusyIcon>
          Send test message
        </button>
      </div>
      {section.telegramNote && <p class={styles.help}>The bot token is not configured on the API server.</p>}

      <hr class={styles.rule} />
      <div class={styles.row}>
        <button
          type="button"
          class="button primary"
          disabled={section.saveDisabled}
          onClick={() => intent("savePreferences")}
        >
          <BusyIcon busy={section.saving}>
            <Save size={16} aria-hidden="true" />
          </BusyIcon>
          Save notification settings
        </button>
        <button
          type="button"
          class="button small"
          title="Send today's unsent insights now"
          disabled={section.digestDisabled}
          onClick={() => intent("sendDigest")}
        >
          <BusyIcon busy={section.sendingDigest}>
            <Bell size={14} aria-hidden="true" />
          </BusyIcon>
          Send digest now
        </button>
      </div>
    </SettingsBox>
  );
}

function Switch(props: {
  label: string;
  note: string;
  checked: boolean;
  disabled: boolean;
  onChange: (value: boolean) => void;
}) {
  return (
    <label class={styles.switchRow}>
      <input
        type="checkbox"
        role="switch"
        checked={props.checked}
        disabled={props.disabled}
        onChange={(event) => props.onChange(event.currentTarget.checked)}
      />
      <span>
        <span class={styles.fieldLabel}>{props.label}</span>
        <span class={styles.note}>{props.note}</span>
      </span>
    </label>
  );
}
