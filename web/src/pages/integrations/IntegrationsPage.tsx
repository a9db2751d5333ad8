import {
  Bot,
  CheckCircle2,
  CloudDownload,
  DatabaseZap,
  Loader2,
  Pencil,
  Plug,
  Plus,
  RefreshCw,
  Trash2,
  Upload,
  X,
  XCircle,
} from "lucide-preact";
import type { IntentArgs, IntentName } from "../../bridge/contract";
import { classes } from "../../ui/classes";
import { useSlice, useView } from "../../ui/ViewContext";
import { WarningBanner } from "../../ui/WarningBanner";
import type { EditorField, IntegrationCard, IntegrationEditor, IntegrationsPageState } from "./IntegrationsPageState";
import styles from "./IntegrationsPage.module.css";

type Send = <N extends IntentName<"integrations">>(name: N, ...args: IntentArgs<"integrations", N>) => void;

function useIntegrationsIntent(): Send {
  const view = useView();
  return (name, ...args) => view.intent("integrations", name, ...args);
}

/** One field of the editor; text is typed into the field itself and each change told to the core. */
function Field({ field, keyPrefix, onChange }: { field: EditorField; keyPrefix: string; onChange: (value: string) => void }) {
  const id = `${keyPrefix}-${field.field}`;
  return (
    <div class={styles.field}>
      <label class={styles.fieldLabel} for={id}>
        {field.label}
      </label>
      {field.kind === "select" ? (
        <select id={id} class="text-input" value={field.value} onChange={(event) => onChange(event.currentTarget.value)}>
          {field.options?.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
      ) : (
        <input
          id={id}
          class="text-input"
          type={field.kind === "secret" ? "password" : "text"}
          autoComplete={field.kind === "secret" ? "new-password" : "off"}
          defaultValue={field.kind === "secret" ? "" : field.value}
          placeholder={field.placeholder}
          onInput={(event) => onChange(event.currentTarget.value)}
        />
      )}
    </div>
  );
}

function Editor({ editor, send }: { editor: IntegrationEditor; send: Send }) {
  return (
    <section class={classes("card", styles.editor)} aria-label={editor.title}>
      <header class={styles.editorHead}>
        <h2 class={styles.editorTitle}>{editor.title}</h2>
        <button
          type="button"
          class="icon-button"
          title={editor.closeText}
          aria-label={editor.closeText}
          onClick={() => send("closeEditor")}
        >
          <X size={16} aria-hidden="true" />
        </button>
      </header>
      <div class={styles.fields}>
        {editor.fields.map((field) => (
          <Field
            key={`${editor.id}-${field.field}`}
            field={field}
            keyPrefix={`integration-${editor.id}`}
            onChange={(value) => send("setField", { field: field.field, value })}
          />
        ))}
      </div>
      <div class={styles.endpointsHead}>
        <h3 class={styles.sectionTitle}>{editor.endpointsTitle}</h3>
        <button type="button" class="button" onClick={() => send("addEndpoint")}>
          <Plus size={16} aria-hidden="true" />
          {editor.addEndpointText}
        </button>
      </div>
      {editor.noEndpointsText && <p class={styles.muted}>{editor.noEndpointsText}</p>}
      {editor.endpoints.map((endpoint) => (
        <fieldset key={endpoint.id} class={styles.endpoint}>
          <div class={styles.fields}>
            {endpoint.fields.map((field) => (
              <Field
                key={`${endpoint.id}-${field.field}`}
                field={field}
                keyPrefix={`endpoint-${endpoint.id}`}
                onChange={(value) => send("setEndpointField", { endpointId: endpoint.id, field: field.field, value })}
              />
            ))}
          </div>
          <button type="button" class="link-button" onClick={() => send("removeEndpoint", { endpointId: endpoint.id })}>
            {endpoint.removeText}
          </button>
        </fieldset>
      ))}
      <div class={styles.checks}>
        {editor.checks.map((check) => (
          <label key={check.field} class={styles.check}>
            <input
              type="checkbox"
              checked={check.checked}
              onChange={(event) => send("setField", { field: check.field, value: event.currentTarget.checked })}
            />
            {check.label}
          </label>
        ))}
      </div>
      <div class={styles.editorActions}>
        <button type="button" class="button primary" disabled={editor.saving} onClick={() => send("save")}>
          {editor.saving && <Loader2 size={16} class="spin" aria-hidden="true" />}
          {editor.saveText}
        </button>
        <button type="button" class="button" onClick={() => send("closeEditor")}>
          {editor.cancelText}
        </button>
      </div>
    </section>
  );
}

function Card({ card, page, send }: { card: IntegrationCard; page: IntegrationsPageState; send: Send }) {
  const { buttons } = page;
  const action = (name: "test" | "fetch" | "sync", Icon: typeof Plug) => (
    <button
      type="button"
      class="button"
      title={buttons[name].tip}
      aria-label={`${buttons[name].text} ${card.name}`}
      disabled={card.actionsDisabled}
      onClick={() => send(name, { id: card.id })}
    >
      {card.running ? <Loader2 size={16} class="spin" aria-hidden="true" /> : <Icon size={16} aria-hidden="true" />}
      {buttons[name].text}
    </button>
  );
  return (
    <li class={classes("card", styles.card)}>
      <div class={styles.cardHead}>
        <h2 class={styles.cardName}>{card.name}</h2>
        <span class={card.enabled ? styles.badgeOn : styles.badgeOff}>{card.badge}</span>
      </div>
      <p class={styles.muted}>{card.line}</p>
      <div class={styles.actions}>
        {action("test", Plug)}
        {action("fetch", CloudDownload)}
        {action("sync", Upload)}
        <button
          type="button"
          class="icon-button"
          title={buttons.edit.tip}
          aria-label={`${buttons.edit.tip} ${card.name}`}
          onClick={() => send("edit", { id: card.id })}
        >
          <Pencil size={16} aria-hidden="true" />
        </button>
        <button type="button" class="button" disabled={card.running} onClick={() => send("toggle", { id: card.id })}>
          {card.toggleText}
        </button>
        <button
          type="button"
          class={classes("icon-button", styles.destructive)}
          title={buttons.delete.tip}
          aria-label={`${buttons.delete.tip} ${card.name}`}
          disabled={card.running}
          onClick={() => send("delete", { id: card.id })}
        >
          <Trash2 size={16} aria-hidden="true" />
        </button>
      </div>
      {card.chips.length > 0 && (
        <ul class={styles.chips} aria-label="Endpoints">
          {card.chips.map((chip) => (
            <li key={chip.id} class={styles.chip}>
              {chip.text}
            </li>
          ))}
        </ul>
      )}
      {card.result && (
        <p class={card.result.success ? styles.resultOk : styles.resultError} role="status">
          {card.result.success ? (
            <CheckCircle2 size={16} aria-hidden="true" />
          ) : (
            <XCircle size={16} aria-hidden="true" />
          )}
          <span>{card.result.text}</span>
        </p>
      )}
    </li>
  );
}

/** Draws the "page.integrations" slice. */
export function IntegrationsPage() {
  const page = useSlice("page.integrations");
  const send = useIntegrationsIntent();
  if (!page) return null;
  return (
    <section class={classes("page", styles.page)}>
      <header class={styles.header}>
        <div>
          <h1 class={classes("page-title", styles.title)}>
            <DatabaseZap size={24} aria-hidden="true" />
            {page.title}
          </h1>
          <p class={styles.muted}>{page.subtitle}</p>
        </div>
        <div class={styles.headerActions}>
          <button type="button" class="button" disabled={page.loading} onClick={() => send("refresh")}>
            <RefreshCw size={16} class={page.loading ? "spin" : undefined} aria-hidden="true" />
            {page.refreshText}
          </button>
          <button type="button" class="button highlight" onClick={() => send("askTavrel")}>
            <Bot size={16} aria-hidden="true" />
            {page.askText}
          </button>
          <button type="button" class="button primary" onClick={() => send("newIntegration")}>
            <Plus size={16} aria-hidden="true" />
            {page.newText}
          </button>
        </div>
      </header>
      {page.error && <WarningBanner text={page.error} />}
      {page.editor && <Editor key={page.editor.id} editor={page.editor} send={send} />}
      {page.loadingText && (
        <p class={styles.loading} role="status">
          <Loader2 size={16} class="spin" aria-hidden="true" />
          {page.loadingText}
        </p>
      )}
      {page.cards.length > 0 && (
        <ul class={styles.cards}>
          {page.cards.map((card) => (
            <Card key={card.id} card={card} page={page} send={send} />
          ))}
        </ul>
      )}
      {page.emptyText && <p class={classes("card", styles.empty)}>{page.emptyText}</p>}
      <p class={styles.foot}>{page.footText}</p>
    </section>
  );
}
