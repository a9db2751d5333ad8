#pragma once
#include <string>
#include <vector>

#include "core/platform/desktop_services.hpp"
#include "core/services/notification_preferences.hpp"
#include "tests/integration/entry_fixture.hpp"

namespace tavrel::test {

// The desktop's services as the watcher sees them: notifications are allowed or not, and the
// ones sent are kept.
class RecordingDesktop final : public DesktopServices {
 public:
  struct Notification {
    std::string title, body;
    std::function<void()> activated;
  };

  Task<bool> confirm(std::string) override { co_return false; }
  Task<bool> saveTextAsFile(std::string, std::string) override { co_return false; }
  void copyToClipboard(std::string) override {}
  void openExternal(std::string) override {}
  Task<bool> notificationsAllowed() override {
    ++permissionAsks;
    co_return allowed;
  }
  void notify(std::string title, std::string body, std::function<void()> activated) override {
    shown.push_back({std::move(title), std::move(body), std::move(activated)});
  }

  bool allowed = true;
  int permissionAsks = 0;
  std::vector<Notification> shown;
};

// The demo account signed in on an App whose local storage lives in memory for the test, with
// the demo organisation's insights replaced by each test.
class InsightsFixture : public EntryFixture {
 protected:
  void SetUp() override;

  // Replaces the demo organisation's insights with `insights`; returns their ids.
  std::vector<std::string> replaceInsights(const json& insights);
  std::vector<std::string> addInsights(const json& insights);
  // `count` open insights of `severity`, keys "<prefix>1" …
  static json openInsights(int count, const std::string& severity, const std::string& prefix);
  std::string demoOrganisation();
  std::string demoUserId();
  void setPreferences(const NotificationPreferences& preferences);
  // The stored map under `key`, null when none.
  json storedMap(const std::string& key);
  // Imports `rows` as the dataset `name` of the demo organisation.
  void importRows(const std::string& name, const std::vector<json>& rows);
  int insightRequests() { return sandbox->requestCount("/api/ai/insights"); }
};

}  // namespace tavrel::test
