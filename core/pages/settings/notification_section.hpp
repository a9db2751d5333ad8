#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "core/page/page_context.hpp"
#include "core/page/page_tasks.hpp"
#include "core/pages/settings/settings_state.hpp"

namespace tavrel {

// The settings page's "Notifications" section: the preferences record, saved at once on every
// switch, the server's channels, test messages, the Telegram chat search and the digest. It
// edits the page's state and reports in the page's one status message.
// Intents: "setPreference" {name: proactive|native|minSeverity|emailEnabled|telegramEnabled,
// value}, "savePreferences", "sendTest" {channel: email|telegram}, "findChat", "useBotForTavrel",
// "chooseChat" {id}, "sendDigest"; the two text fields arrive as the page's "edit".
class NotificationSection {
 public:
  NotificationSection(PageContext& context, SettingsState& state, PageTasks& tasks,
                      std::function<void()> publish)
      : context_(context), state_(state), tasks_(tasks), publish_(std::move(publish)) {}

  // Reads the record, then the channel status (part of the page's load).
  Task<void> load(PageTasks::Ticket ticket);
  // Whether the intent was the section's.
  bool onIntent(std::string_view name, const json& args);

 private:
  // Writes the shown record; a failure is raised.
  Task<void> store();
  Task<void> savePreferences(PageTasks::Ticket ticket);
  Task<void> sendTest(PageTasks::Ticket ticket, std::string channel);
  // Stores the shown record, then posts `body` to `path`; a non-empty body also carries the
  // record as its `overrides`.
  Task<json> storeAndPost(std::string path, json body);
  Task<void> findChat(PageTasks::Ticket ticket);
  // Keeps found chats for the chooser and takes them into the shown record.
  void takeChats(const json& answer);
  Task<void> useBotForTavrel(PageTasks::Ticket ticket);
  Task<void> sendDigest(PageTasks::Ticket ticket);
  // Asks for desktop notification permission; answers no on a web host and on any failure.
  Task<bool> ensureNotificationPermission();
  void setPreference(std::string_view name, const json& value);
  void report(StatusMessage message);

  PageContext& context_;
  SettingsState& state_;
  PageTasks& tasks_;
  std::function<void()> publish_;
};

}  // namespace tavrel
