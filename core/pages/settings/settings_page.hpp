#pragma once
#include <string>
#include <string_view>

#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"
#include "core/pages/settings/notification_section.hpp"
#include "core/pages/settings/settings_state.hpp"
#include "core/pages/settings/settings_view.hpp"

namespace tavrel {

// The page at /settings ("page.settings"): the profile, plan and credits, the workspace and its
// business context, notifications, the agent's defaults, the knowledge keys (the key only masked),
// the connection test and the agent's action log. Everything is read when the page opens and on
// "reload"; each section saves on its own.
// Intents: "reload"; "edit" {field: displayName|workspaceName|description|emailAddress|chatId,
// value}; "setMaxIterations" {value: the field's text}; "setDefaultMode" {value}; "setAiFeed"
// {value}; "saveProfile", "saveWorkspace", "saveBusinessContext", "saveAgentSettings",
// "testConnection", "refreshActions"; and the notification section's (NotificationSection).
class SettingsPage final : public PageModel {
 public:
  explicit SettingsPage(PageContext& context);

  void onIntent(std::string_view name, const json& args) override;

 private:
  Task<void> load(PageTasks::Ticket ticket);
  // The sections after the account: each read falls back to its section's default.
  Task<void> readSections(PageTasks::Ticket ticket);
  Task<void> saveProfile(PageTasks::Ticket ticket);
  Task<void> saveWorkspace(PageTasks::Ticket ticket);
  Task<void> saveBusinessContext(PageTasks::Ticket ticket);
  Task<void> saveAgentSettings(PageTasks::Ticket ticket);
  Task<void> writeAgentSettings(PageTasks::Ticket ticket);
  Task<void> testConnection(PageTasks::Ticket ticket);
  Task<void> refreshActions(PageTasks::Ticket ticket);
  // The action log's entries (records only); fails as the request does.
  Task<json> readActions();
  void edit(std::string_view field, std::string value);
  void publish();

  PageContext& context_;
  SettingsViewConfig viewConfig_;
  SettingsState state_;
  PageTasks tasks_;
  NotificationSection notifications_;
};

}  // namespace tavrel
