import {
  ArrowRight,
  CircleCheck,
  Circle,
  ExternalLink,
  Info,
  LoaderCircle,
  Newspaper,
  RefreshCw,
  ShieldAlert,
  Sparkles,
  TriangleAlert,
} from "lucide-preact";
import { iconMaskProperties } from "../../ui/iconMask";
import { useSlice, useView } from "../../ui/ViewContext";
import type { InsightCard } from "./InsightsState";
import styles from "./InsightsPage.module.css";

// The cards' icons, as masks their style sheet paints (no SVG elements in 50 cards).
const cardIconImages = iconMaskProperties({
  "--icon-shield-alert": ShieldAlert,
  "--icon-triangle-alert": TriangleAlert,
  "--icon-info": Info,
  "--icon-circle": Circle,
  "--icon-circle-check": CircleCheck,
  "--icon-arrow-right": ArrowRight,
  "--icon-external-link": ExternalLink,
});

/** A link to the web portal: the shell opens it in the system browser. */
function PortalLink({ href, class: className, children }: { href: string; class: string; children: preact.ComponentChildren }) {
  return (
    <a class={className} href={href} target="_blank" rel="noopener noreferrer">
      {children}
    </a>
  );
}

function Card({ card, onInvestigate }: { card: InsightCard; onInvestigate: () => void }) {
  return (
    <article class={`card ${styles.insight} ${styles[card.severity.tone]}`} aria-label={card.title}>
      <div class={styles.top}>
        <div class={styles.heading}>
          <div class={styles.badges}>
            <span class={styles.severity} data-icon={card.severity.icon}>
              {card.severity.label}
            </span>
            <span class={styles.status}>{card.status}</span>
            {card.sourceLabel && <span class={styles.source}>{card.sourceLabel}</span>}
          </div>
          <h2 class={styles.title}>{card.title}</h2>
        </div>
        <div class={styles.when}>
          {card.time && <span>{card.time}</span>}
          {card.seen && <span>{card.seen}</span>}
        </div>
      </div>
      {card.description && <p class={styles.description}>{card.description}</p>}
      {card.why && <p class={styles.why}>Why: {card.why}</p>}
      {card.steps.length > 0 && (
        <div class={styles.steps}>
          <p class={styles.stepsCaption}>Suggested next steps</p>
          <ul>
            {card.steps.map((step, index) => (
              <li key={index}>{step}</li>
            ))}
          </ul>
        </div>
      )}
      <div class={styles.actions}>
        <button type="button" class={`button highlight ${styles.investigate}`} onClick={onInvestigate}>
          Investigate with agent
        </button>
        {card.verifyUrl && (
          <PortalLink class={`link-button ${styles.verify}`} href={card.verifyUrl}>
            Verify in portal
          </PortalLink>
        )}
      </div>
    </article>
  );
}

/** Draws the "page.insights" slice: the AI Feed. */
export function InsightsPage() {
  const page = useSlice("page.insights");
  const view = useView();
  if (!page) return null;
  const counters = page.counters;

  return (
    <section class={`page ${styles.feed}`}>
      <header class={styles.header}>
        <div>
          <h1 class={`page-title ${styles.pageTitle}`}>
            <Newspaper size={24} aria-hidden="true" />
            AI Feed
          </h1>
          <p class={styles.lead}>Proactive insights from your live workspace. Investigate any insight with the agent.</p>
        </div>
        <div class={styles.controls}>
          <button
            type="button"
            class="button primary"
            title="Run a server-side feed generation now"
            disabled={page.generating || page.loading}
            onClick={() => view.intent("insights", "generate")}
          >
            {page.generating ? (
              <>
                <LoaderCircle size={16} class="spin" aria-hidden="true" />
                Generating...
              </>
            ) : (
              <>
                <Sparkles size={16} aria-hidden="true" />
                Generate
              </>
            )}
          </button>
          <button type="button" class="button" disabled={page.loading} onClick={() => view.intent("insights", "refresh")}>
            <RefreshCw size={16} class={page.loading ? "spin" : ""} aria-hidden="true" />
            Refresh
          </button>
          <PortalLink class="button" href={page.portalFeedUrl}>
            <ExternalLink size={16} aria-hidden="true" />
            Portal feed
          </PortalLink>
        </div>
      </header>

      {page.error && (
        <p class={styles.warning} role="alert">
          <TriangleAlert size={16} aria-hidden="true" />
          <span>{page.error}</span>
        </p>
      )}

      {counters && (
        <dl class={styles.counters}>
          {(
            [
              ["Open", counters.open],
              ["High severity", counters.highSeverity],
              ["Resolved / dismissed", counters.closed],
              ["All insights", counters.total],
            ] as const
          ).map(([caption, value]) => (
            <div key={caption} class={`card ${styles.counter}`}>
              <dt>{caption}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      )}

      <div class={styles.tabs} role="tablist" aria-label="Insight status">
        {page.tabs.map((tab) => (
          <button
            key={tab.id}
            type="button"
            role="tab"
            aria-selected={tab.selected}
            class={`${styles.tab} ${tab.selected ? styles.selected : ""}`}
            onClick={() => view.intent("insights", "selectTab", { tab: tab.id })}
          >
            {tab.label}
          </button>
        ))}
      </div>

      {page.loading && page.cards.length === 0 && (
        <p class={styles.loading} role="status">
          <LoaderCircle size={20} class="spin" aria-hidden="true" />
          Loading insights...
        </p>
      )}

      {page.empty && (
        <div class={styles.empty}>
          <Sparkles size={40} aria-hidden="true" class={styles.emptyIcon} />
          <h2 class={styles.emptyTitle}>{page.empty.title}</h2>
          <p class={styles.emptyText}>{page.empty.text}</p>
          {page.empty.portalLink && (
            <PortalLink class="link-button" href={page.portalFeedUrl}>
              Open the portal AI Feed
            </PortalLink>
          )}
        </div>
      )}

      <div class={styles.list} style={cardIconImages()}>
        {page.cards.map((card) => (
          <Card key={card.key + card.id} card={card} onInvestigate={() => view.intent("insights", "investigate", { id: card.id })} />
        ))}
      </div>
    </section>
  );
}
