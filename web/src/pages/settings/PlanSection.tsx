import { CreditCard, ExternalLink } from "lucide-preact";
import { SettingsBox } from "./SettingsBox";
import type { SettingsState } from "./SettingsState";
import { classes } from "../../ui/classes";
import styles from "./SettingsPage.module.css";

type BarTone = NonNullable<SettingsState["plan"]["bar"]>["tone"];

const toneClass: Record<BarTone, string> = { red: styles.toneRed, amber: styles.toneAmber, primary: styles.tonePrimary };

export function PlanSection(props: { plan: SettingsState["plan"] }) {
  const { plan } = props;
  return (
    <SettingsBox title="Plan & billing" icon={<CreditCard size={18} aria-hidden="true" />}>
      <p class={styles.fieldLabel}>{plan.title}</p>
      <p class={styles.help}>{plan.usageText ?? "View your plan, AI usage and invoices in the portal."}</p>
      {plan.bar && (
        <div
          class={styles.bar}
          role="progressbar"
          aria-label="Monthly AI credit usage"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={plan.bar.percent}
        >
          <div class={classes(styles.barFill, toneClass[plan.bar.tone])} style={{ width: `${plan.bar.percent}%` }} />
        </div>
      )}
      <div class={styles.row}>
        <a class="button primary" href={plan.url} target="_blank" rel="noopener noreferrer">
          {plan.buttonText}
          <ExternalLink size={16} aria-hidden="true" />
        </a>
      </div>
      <p class={styles.help}>
        Plan changes, payment methods and invoices are handled securely in the Tavrel portal. Agent mode is available on
        paid plans.
      </p>
    </SettingsBox>
  );
}
