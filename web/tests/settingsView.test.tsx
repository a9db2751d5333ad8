import "./viewDom";
import assert from "node:assert/strict";
import { test } from "node:test";
import { SettingsPage } from "../src/pages/settings/SettingsPage";
import type { NotificationSectionState, SettingsState } from "../src/pages/settings/SettingsState";
import { mount, texts, type } from "./viewDom";

const notifications: NotificationSectionState = {
  channels: { email: "ready", emailReady: true, telegram: "@Bot", telegramReady: true },
  proactive: true,
  native: true,
  minSeverity: "medium",
  emailEnabled: false,
  emailAddress: "",
  emailPlaceholder: "ada@example.com",
  telegramEnabled: false,
  chatId: "",
  botName: "@Bot",
  botLink: "https://t.me/Bot",
  saving: false,
  testing: null,
  finding: false,
  switching: false,
  sendingDigest: false,
  botConflict: false,
  chats: [],
  proactiveDisabled: false,
  nativeDisabled: false,
  severityDisabled: false,
  channelBoxesDisabled: false,
  emailAddressDisabled: true,
  sendTestEmailDisabled: true,
  emailNote: false,
  chatIdDisabled: true,
  findDisabled: false,
  sendTestMessageDisabled: true,
  telegramNote: false,
  saveDisabled: false,
  digestDisabled: false,
};

const page: SettingsState = {
  loading: false,
  status: null,
  revision: 1,
  profile: { displayName: "Ada", email: "ada@example.com", saving: false },
  plan: { title: "Free Plan", buttonText: "Upgrade plan", url: "https://portal/account", usageText: null, bar: null },
  workspace: { linked: true, id: "org1", name: "Acme", description: "", saving: false, canSaveName: true },
  notifications,
  agent: { defaultMode: "agent", maxIterations: "6", aiFeedEnabled: true, workspaceScoped: true, saving: false, canSave: true },
  keys: { portalUrl: "https://portal/ai-settings", record: null },
  diagnostics: { apiBase: "https://api/api", testing: false, result: null },
  actions: { loading: false, rows: [] },
};

test("typed text stays until the core changes the field, then the core's value shows", () => {
  const view = mount(<SettingsPage />, { "page.settings": page });
  const name = view.root.querySelector<HTMLInputElement>("input[type=text]");
  view.act(() => type(name, "Ada L"));
  assert.deepEqual(view.intents.at(-1), { page: "settings", name: "edit", args: { field: "displayName", value: "Ada L" } });
  // A republished state of the same revision (another field's edit) leaves the draft alone.
  view.set("page.settings", { ...page, profile: { ...page.profile, displayName: "Ada" } });
  assert.equal(name?.value, "Ada L");
  // A saved name comes with a new revision.
  view.set("page.settings", { ...page, revision: 2, profile: { ...page.profile, displayName: "Ada Lovelace" } });
  assert.equal(name?.value, "Ada Lovelace");
  view.unmount();
});

test("the sections follow one another, and loading replaces them", () => {
  const view = mount(<SettingsPage />, { "page.settings": page });
  assert.deepEqual(texts(view.root, "h2"), [
    "Profile",
    "Plan & billing",
    "Workspace",
    "Notifications",
    "Agent & AI Feed",
    "Agent & knowledge keys",
    "Diagnostics",
    "Agent action log",
  ]);
  assert.ok(view.root.textContent?.includes("No knowledge keys are provisioned for this account yet."));
  assert.ok(view.root.textContent?.includes("No agent actions recorded yet."));
  view.set("page.settings", { ...page, loading: true, status: { kind: "error", text: "Failed to load settings" } });
  assert.deepEqual(texts(view.root, "h2"), []);
  assert.ok(view.root.textContent?.includes("Loading settings..."));
  assert.equal(view.root.querySelector("[role=status]")?.textContent, "Failed to load settings");
  view.unmount();
});
