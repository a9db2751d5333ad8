import { LoaderCircle } from "lucide-preact";
import type { WorkingRowView } from "./ChatStates";
import { MessageFrame } from "./MessageFrame";

/** What the agent is doing during a send: plan, tool progress, findings and the status line. */
export function WorkingRow({ working }: { working: WorkingRowView }) {
  return (
    <MessageFrame role="assistant" name={working.heading}>
      <div class="working-row">
        {working.capabilities && <p class="working-capabilities">{working.capabilities}</p>}
        {working.progress.length > 0 && (
          <ul class="tool-progress" aria-label="Tool progress">
            {working.progress.map((entry, index) => (
              <li key={index} class={entry.muted ? "muted" : undefined}>
                <span
                  class={`tool-mark mark-${entry.mark === "✓" ? "ok" : entry.mark === "✕" ? "failed" : "running"}`}
                  aria-hidden="true"
                >
                  {entry.mark}
                </span>
                <span class="tool-name">{entry.tool}</span>
                {entry.detail && <span class="tool-detail">{entry.detail}</span>}
              </li>
            ))}
          </ul>
        )}
        {working.findings.length > 0 && (
          <ul class="finding-chips" aria-label="Findings">
            {working.findings.map((finding, index) => (
              <li key={index} class={`finding-chip tone-${finding.tone}`} title={finding.title}>
                {finding.title}
              </li>
            ))}
          </ul>
        )}
        <p class="working-status">
          <LoaderCircle class="spin" size={14} aria-hidden="true" />
          <span role="status">{working.status}</span>
          <span class="working-elapsed">{working.elapsed}</span>
        </p>
      </div>
    </MessageFrame>
  );
}
