import { Bot, User } from "lucide-preact";
import type { ComponentChildren } from "preact";
import { classes } from "../../ui/classes";
import styles from "./ChatPage.module.css";
import { texts } from "../../ui/texts";

interface MessageFrameProps {
  role: "user" | "assistant";
  error?: boolean;
  /** The name line; "You" or "Tavrel" unless given. */
  name?: string;
  /** Small buttons at the right of the name line. */
  actions?: ComponentChildren;
  /** A class of the caller's for the row. */
  rowClass?: string;
  children: ComponentChildren;
}

/** One row of the conversation: the avatar circle, the name line and the content column. */
export function MessageFrame({ role, error = false, name, actions, rowClass, children }: MessageFrameProps) {
  const assistant = role === "assistant";
  const Icon = assistant ? Bot : User;
  return (
    <div class={classes("message-row", role, error && styles.error, rowClass)}>
      <span class={styles.messageAvatar} aria-hidden="true">
        <Icon size={16} />
      </span>
      <div class={styles.messageContent}>
        <div class="message-name">
          <span>{name ?? (assistant ? texts.messageFrame.assistantName : texts.messageFrame.userName)}</span>
          {actions && <span class={styles.messageActions}>{actions}</span>}
        </div>
        {children}
      </div>
    </div>
  );
}
