import { CircleCheck, LoaderCircle, RefreshCw, Settings, TriangleAlert } from "lucide-preact";
import { useSlice } from "../../ui/ViewContext";
import { ActionLogSection } from "./ActionLogSection";
import { AgentSection } from "./AgentSection";
import { DiagnosticsSection } from "./DiagnosticsSection";
import { KeysSection } from "./KeysSection";
import { NotificationSection } from "./NotificationSection";
import { PlanSection } from "./PlanSection";
import { ProfileSection } from "./ProfileSection";
import { useSettingsIntent } from "./useSettingsIntent";
import { WorkspaceSection } from "./WorkspaceSection";
import { classes } from "../../ui/classes";
import styles from "./SettingsPage.module.css";

/** Draws the "page.settings" slice. */
export function SettingsPage() {
  const page = useSlice("page.settings");
  const intent = useSettingsIntent();
  if (!page) return null;
  return (
    <div class="page">
      <header class={styles.header}>
        <div>
          <h1 class={classes("page-title", styles.titleRow)}>
            <Settings size={22} aria-hidden="true" />
            Settings
          </h1>
          <p class={styles.subtitle}>Account, workspace, agent keys and diagnostics.</p>
        </div>
        <button type="button" class="button" disabled={page.loading} onClick={() => intent("reload")}>
          <RefreshCw size={16} class={page.loading ? "spin" : undefined} aria-hidden="true" />
          Reload
        </button>
      </header>
      {page.status && (
        <div class={classes(styles.status, page.status.kind === "ok" ? styles.ok : styles.error)} role="status">
          {page.status.kind === "ok" ? (
            <CircleCheck size={16} aria-hidden="true" />
          ) : (
            <TriangleAlert size={16} aria-hidden="true" />
          )}
          <span>{page.status.text}</span>
        </div>
      )}
      {page.loading ? (
        <div class={styles.loading}>
          <LoaderCircle size={18} class="spin" aria-hidden="true" />
          Loading settings...
        </div>
      ) : (
        <div class={styles.sections}>
          <ProfileSection profile={page.profile} revision={page.revision} />
          <PlanSection plan={page.plan} />
          <WorkspaceSection workspace={page.workspace} revision={page.revision} />
          <NotificationSection section={page.notifications} revision={page.revision} />
          <AgentSection agent={page.agent} revision={page.revision} />
          <KeysSection keys={page.keys} />
          <DiagnosticsSection diagnostics={page.diagnostics} />
          <ActionLogSection actions={page.actions} />
        </div>
      )}
    </div>
  );
}
