import { LoaderCircle } from "lucide-preact";
import type { WorkingRowView } from "./ChatStates";
import { MessageFrame } from "./MessageFrame";
import { classes } from "../../ui/classes";
import styles from "./ChatPage.module.css";

const toneClass: Record<WorkingRowView["findings"][number]["tone"], string | undefined> = {
  high: styles.toneHigh,
  medium: styles.toneMedium,
  neutral: undefined,
};

/** What the agent is doing during a send: plan, tool progress, findings and the status line. */
export function WorkingRow({ working }: { working: WorkingRowView }) {
  return (
    <MessageFrame role="assistant" name={working.heading}>
      <div class="working-row">
        {working.capabilities && <p class={styles.workingCapabilities}>{working.capabilities}</p>}
        {working.progress.length > 0 && (
          <ul class={styles.toolProgress} aria-label="Tool progress">
            {working.progress.map((entry, index) => (
              <li key={index} class={entry.muted ? styles.muted : undefined}>
                <span
                  class={classes(styles.toolMark, entry.mark === "✓" ? styles.markOk : entry.mark === "✕" ? styles.markFailed : styles.markRunning)}
                  aria-hidden="true"
                >
                  {entry.mark}
                </span>
                <span class={styles.toolName}>{entry.tool}</span>
                {entry.detail && <span class={styles.toolDetail}>{entry.detail}</span>}
              </li>
            ))}
          </ul>
        )}
        {working.findings.length > 0 && (
          <ul class={styles.findingChips} aria-label="Findings">
            {working.findings.map((finding, index) => (
              <li key={index} class={classes(styles.findingChip, toneClass[finding.tone])} title={finding.title}>
                {finding.title}
              </li>
            ))}
          </ul>
        )}
        <p class={styles.workingStatus}>
          <LoaderCircle class="spin" size={14} aria-hidden="true" />
          <span role="status">{working.status}</span>
          <span class={styles.workingElapsed}>{working.elapsed}</span>
        </p>
      </div>
    </MessageFrame>
  );
}
