import { Brain, ExternalLink, TriangleAlert } from "lucide-preact";
import { classes } from "../ui/classes";
import type { MeterState } from "./FrameState";
import styles from "./UsageMeter.module.css";


/** The narrow header's badge. */
export function CompactUsageMeter({ meter }: { meter: MeterState }) {
  return (
    <a
      class={styles.meterBadge}
      data-level={meter.level}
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
    <div class={styles.meter} data-level={meter.level} role="group" title={meter.tooltip} aria-label={meter.ariaLabel}>
      <div class={styles.meterRow}>
        <span class={styles.meterTitle}>
          <Brain size={14} aria-hidden="true" />
          AI Usage
        </span>
        <span class={styles.meterStatus}>{meter.statusText}</span>
      </div>
      <div class={styles.meterBar} aria-hidden="true">
        <div class={styles.meterFill} style={{ width: `${meter.percent}%` }} />
      </div>
      <div class={classes(styles.meterRow, styles.meterFoot)}>
        <span>{meter.tokensText}</span>
        <a class={styles.meterLink} href={meter.url} target="_blank" rel="noopener noreferrer" title={meter.linkTooltip}>
          {meter.linkText}
          <ExternalLink size={12} aria-hidden="true" />
        </a>
      </div>
      {meter.notice && (
        <p class={classes(styles.meterNotice, meter.level === "exceeded" && styles.exceeded)}>
          {meter.level === "exceeded" && <TriangleAlert size={12} aria-hidden="true" />}
          {meter.notice}
        </p>
      )}
    </div>
  );
}
