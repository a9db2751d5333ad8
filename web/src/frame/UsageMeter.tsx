import { Brain, ExternalLink, TriangleAlert } from "lucide-preact";
import type { MeterState } from "./FrameState";

/** The narrow header's badge. */
export function CompactUsageMeter({ meter }: { meter: MeterState }) {
  return (
    <a
      class={`meter-badge level-${meter.level}`}
      href={meter.url}
      target="_blank"
      rel="noopener noreferrer"
      title={meter.badgeTooltip}
    >
      <Brain size={14} aria-hidden="true" />
      <span>{meter.badgeText}</span>
    </a>
  );
}

/** The sidebar's box with the bar. */
export function FullUsageMeter({ meter }: { meter: MeterState }) {
  return (
    <div class={`meter level-${meter.level}`} role="group" title={meter.tooltip} aria-label={meter.ariaLabel}>
      <div class="meter-row">
        <span class="meter-title">
          <Brain size={14} aria-hidden="true" />
          AI Usage
        </span>
        <span class="meter-status">{meter.statusText}</span>
      </div>
      <div class="meter-bar" aria-hidden="true">
        <div class="meter-fill" style={{ width: `${meter.percent}%` }} />
      </div>
      <div class="meter-row meter-foot">
        <span>{meter.tokensText}</span>
        <a class="meter-link" href={meter.url} target="_blank" rel="noopener noreferrer" title={meter.linkTooltip}>
          {meter.linkText}
          <ExternalLink size={12} aria-hidden="true" />
        </a>
      </div>
      {meter.notice && (
        <p class={meter.level === "exceeded" ? "meter-notice exceeded" : "meter-notice"}>
          {meter.level === "exceeded" && <TriangleAlert size={12} aria-hidden="true" />}
          {meter.notice}
        </p>
      )}
    </div>
  );
}
