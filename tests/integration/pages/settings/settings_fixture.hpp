#pragma once
#include <memory>
#include <string>

#include "core/pages/settings/settings_page.hpp"
#include "tests/integration/entry_fixture.hpp"
#include "tests/integration/page_harness.hpp"

namespace tavrel::test {

// A signed-in user's settings page on the sandbox, drawn into a page harness.
class SettingsFixture : public EntryFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new account with a workspace of its own, signed in; returns the organisation's id.
  std::string signInWithWorkspace(const std::string& name = "Acme Test");
  // Opens the page and waits for its load to end.
  void open();
  void intent(const std::string& name, const json& args = json::object());
  // Sends the intent and waits until the mark at `busy` (a member path of the slice) was set and
  // cleared again.
  void act(const std::string& name, const json& args, const json::json_pointer& busy);
  const json& page() const { return harness->slice("page.settings"); }
  std::string statusText() const;
  // The stored value of a setting, as the page's own reads see it.
  json stored(const std::string& key, bool organisation);
  // Sets what the sandbox's notification server has configured.
  static void configureChannels(const json& configuration);

  std::string email;
  std::string organisationId;
  std::string userId;
  std::unique_ptr<PageHarness> harness;
  std::unique_ptr<SettingsPage> settings;
};

}  // namespace tavrel::test
