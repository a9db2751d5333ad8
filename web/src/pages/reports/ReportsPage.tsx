import { Bot, Download, Eye, FileText, Loader2, RefreshCw, Trash2, X } from "lucide-preact";
import { useEffect, useRef } from "preact/hooks";
import type { IntentArgs, IntentName } from "../../bridge/contract";
import { classes } from "../../ui/classes";
import { useSlice, useView } from "../../ui/ViewContext";
import { WarningBanner } from "../../ui/WarningBanner";
import type { ReportCard, ReportViewer, ReportsPageState } from "./ReportsPageState";
import styles from "./ReportsPage.module.css";

type Send = <N extends IntentName<"reports">>(name: N, ...args: IntentArgs<"reports", N>) => void;

function Card({ card, tips, send }: { card: ReportCard; tips: ReportsPageState["tips"]; send: Send }) {
  return (
    <li class={classes("card", styles.card)}>
      <div class={styles.cardHead}>
        <div class={styles.cardTitles}>
          <h2 class={styles.cardTitle} title={card.title}>
            {card.title}
          </h2>
          <p class={styles.muted}>{card.subtitle}</p>
        </div>
        <div class={styles.cardActions}>
          <button
            type="button"
            class="icon-button"
            title={tips.view}
            aria-label={`${tips.view} ${card.title}`}
            onClick={() => send("view", { id: card.id })}
          >
            <Eye size={16} aria-hidden="true" />
          </button>
          <button
            type="button"
            class="icon-button"
            title={tips.download}
            aria-label={`${tips.download} ${card.title}`}
            onClick={() => send("download", { id: card.id })}
          >
            <Download size={16} aria-hidden="true" />
          </button>
          <button
            type="button"
            class={classes("icon-button", styles.destructive)}
            title={tips.delete}
            aria-label={`${tips.delete} ${card.title}`}
            disabled={card.busy}
            onClick={() => send("delete", { id: card.id })}
          >
            {card.busy ? <Loader2 size={16} class="spin" aria-hidden="true" /> : <Trash2 size={16} aria-hidden="true" />}
          </button>
        </div>
      </div>
      <p class={styles.preview}>{card.preview}</p>
    </li>
  );
}

function Viewer({ viewer, send }: { viewer: ReportViewer; send: Send }) {
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    panel.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") send("closeViewer");
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [viewer.id]);
  return (
    <div
      class={styles.overlay}
      onClick={(event) => {
        if (event.target === event.currentTarget) send("closeViewer");
      }}
    >
      <div class={styles.viewer} role="dialog" aria-modal="true" aria-label={viewer.title} tabIndex={-1} ref={panel}>
        <header class={styles.viewerHead}>
          <div class={styles.cardTitles}>
            <h2 class={styles.cardTitle}>{viewer.title}</h2>
            <p class={styles.muted}>{viewer.time}</p>
          </div>
          <button type="button" class="button" onClick={() => send("download", { id: viewer.id })}>
            <Download size={16} aria-hidden="true" />
            {viewer.downloadText}
          </button>
          <button
            type="button"
            class="icon-button"
            title={viewer.closeText}
            aria-label={viewer.closeText}
            onClick={() => send("closeViewer")}
          >
            <X size={16} aria-hidden="true" />
          </button>
        </header>
        {/* The only HTML the page inserts: the core renders the Markdown and removes raw HTML and unsafe links. */}
        <div
          class={classes("markdown", styles.viewerBody)}
          role="region"
          aria-label={viewer.title}
          tabIndex={0}
          dangerouslySetInnerHTML={{ __html: viewer.html }}
        />
      </div>
    </div>
  );
}

/** Draws the "page.reports" slice. */
export function ReportsPage() {
  const page = useSlice("page.reports");
  const view = useView();
  if (!page) return null;
  const send: Send = (name, ...args) => view.intent("reports", name, ...args);
  return (
    <section class={classes("page", styles.page)}>
      <header class={styles.header}>
        <div>
          <h1 class={classes("page-title", styles.title)}>
            <FileText size={24} aria-hidden="true" />
            {page.title}
          </h1>
          <p class={styles.muted}>{page.subtitle}</p>
        </div>
        <div class={styles.headerActions}>
          <button type="button" class="button" disabled={page.loading} onClick={() => send("refresh")}>
            <RefreshCw size={16} class={page.loading ? "spin" : undefined} aria-hidden="true" />
            {page.refreshText}
          </button>
          <button type="button" class="button primary" onClick={() => send("create")}>
            <Bot size={16} aria-hidden="true" />
            {page.createText}
          </button>
        </div>
      </header>
      {page.error && <WarningBanner text={page.error} />}
      {page.loadingText && (
        <p class={styles.loading} role="status">
          <Loader2 size={16} class="spin" aria-hidden="true" />
          {page.loadingText}
        </p>
      )}
      {page.empty && (
        <div class={classes("card", styles.empty)}>
          <FileText size={32} aria-hidden="true" />
          <p class={styles.emptyTitle}>{page.empty.title}</p>
          <p class={styles.muted}>{page.empty.text}</p>
        </div>
      )}
      {page.cards.length > 0 && (
        <ul class={styles.grid}>
          {page.cards.map((card) => (
            <Card key={card.id} card={card} tips={page.tips} send={send} />
          ))}
        </ul>
      )}
      {page.viewer && <Viewer viewer={page.viewer} send={send} />}
    </section>
  );
}
