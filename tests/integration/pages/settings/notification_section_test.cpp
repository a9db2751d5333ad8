/*
 * Checks the notifications section of the settings page, both what it publishes and what it stores
 * as notification_preferences. SetUp signs in with a workspace and installs a desktop that counts
 * permission requests; a test then calls open(), drives the page and reads the section, the status
 * text and the stored record. act() serves actions that set a busy mark and takes the path of that
 * mark, while intent() serves edits that only change the page. configureChannels decides how the
 * sandbox's notification server answers, and is called before open() where the load itself must
 * see the setting.
 */
#include <gmock/gmock.h>

#include "core/platform/desktop_services.hpp"
#include "tests/integration/pages/settings/settings_fixture.hpp"

namespace tavrel::test {
namespace {

// The desktop's notification side: counts how often permission is asked for.
class CountingDesktop final : public DesktopServices {
 public:
  Task<bool> confirm(std::string) override { co_return true; }
  Task<bool> saveTextAsFile(std::string, std::string) override { co_return false; }
  void copyToClipboard(std::string) override {}
  void openExternal(std::string) override {}
  // Refuses each time. The native preference is stored as on all the same, so the record holds the
  // user's choice and not the desktop's answer.
  Task<bool> notificationsAllowed() override {
    ++asked;
    co_return false;
  }
  void notify(std::string, std::string, std::function<void()>) override {}
  int asked = 0;
};

class NotificationSectionTest : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    // The base SetUp has to run first, since it creates the harness, and the page is only built
    // later by open(). The pointer leads to a member that is destroyed before the base class's
    // members, but TearDown has dropped the page by then.
    harness->desktop = &desktop;
    signInWithWorkspace();
  }
  const json& section() const { return page()["notifications"]; }
  CountingDesktop desktop;
};

// The mark set while preferences are being saved, as a path inside the page.settings slice.
const auto kSaving = "/notifications/saving"_json_pointer;

// Permission is asked on a save that leaves both proactive and native on, not just when native is
// switched. Proactive starts as on, so "native" true gives the first request and "emailEnabled"
// the second; once proactive is off the count stays at 2.
TEST_F(NotificationSectionTest, EachSwitchSavesAtOnceAndAsksPermissionWhenBothAreOn) {
  open();
  struct Step {
    std::string name;
    json value;
    int asked;  // permission requests so far
  };
  // The steps build on each other and asked is a running total, so their order matters.
  for (const auto& step : std::vector<Step>{
           {"native", false, 0},
           {"minSeverity", "high", 0},
           {"native", true, 1},
           {"emailEnabled", true, 2},
           {"proactive", false, 2},
           {"telegramEnabled", true, 2},
       }) {
    SCOPED_TRACE(step.name);
    act("setPreference", {{"name", step.name}, {"value", step.value}}, kSaving);
    EXPECT_EQ(statusText(), "ok: Notification preferences saved.");
    EXPECT_EQ(desktop.asked, step.asked);
  }
  // The flat names emailEnabled and telegramEnabled end up as nested enabled members, next to an
  // address and a chat id that are still empty.
  EXPECT_EQ(stored("notification_preferences", false),
            json({{"proactive", false},
                  {"native", true},
                  {"minSeverity", "high"},
                  {"email", {{"enabled", true}, {"address", ""}}},
                  {"telegram", {{"enabled", true}, {"chatId", ""}}}}));
  // With proactive off the channel boxes and the digest are disabled, the tests are not.
  EXPECT_EQ(section()["nativeDisabled"], true);
  EXPECT_EQ(section()["channelBoxesDisabled"], true);
  EXPECT_EQ(section()["digestDisabled"], true);
  EXPECT_EQ(section()["sendTestEmailDisabled"], false);

  // The store still holds proactive as off when this save fails, so the true shown afterwards can
  // only be the page's own edit.
  sandbox->script("/api/settings", "POST",
                  json::array({{{"status", 500}, {"body", {{"error", "Disk full"}}}}}));
  act("setPreference", {{"name", "proactive"}, {"value", true}}, kSaving);
  EXPECT_EQ(statusText(), "error: Disk full");
  EXPECT_EQ(section()["proactive"], true) << "the shown record keeps the change";
}

TEST_F(NotificationSectionTest, TheTextFieldsAreStoredByTheNextTest) {
  open();
  act("setPreference", {{"name", "emailEnabled"}, {"value", true}}, kSaving);
  // Typing starts no save and sets no mark, so act() would wait in vain here.
  intent("edit", {{"field", "emailAddress"}, {"value", "alerts@acme.test"}});
  EXPECT_EQ(stored("notification_preferences", false)["email"]["address"], "") << "typing stores nothing";
  // Sending a test first stores the whole record, which is how the typed address reaches the
  // server.
  act("sendTest", {{"channel", "email"}}, "/notifications/testing"_json_pointer);
  EXPECT_EQ(statusText(), "ok: Test email notification sent.");
  EXPECT_EQ(stored("notification_preferences", false)["email"]["address"], "alerts@acme.test");

  // The server's own refusal text, then the fallback when it gives none.
  act("sendTest", {{"channel", "telegram"}}, "/notifications/testing"_json_pointer);
  EXPECT_EQ(statusText(), "error: No Telegram chat ID is set.");
  // The request itself succeeds with status 200, so this shows that the page goes by the ok member
  // and not by the status alone.
  sandbox->script("/api/notifications/test", "POST",
                  json::array({{{"status", 200}, {"body", {{"ok", false}}}}}));
  act("sendTest", {{"channel", "telegram"}}, "/notifications/testing"_json_pointer);
  EXPECT_EQ(statusText(), "error: Could not send the test telegram notification.");
}

// Follows one path: the search is refused because the bot has a webhook, the switch removes the
// conflict and links a chat, and only an explicit save stores it.
TEST_F(NotificationSectionTest, AWebhookConflictOffersTheSwitchAndTheSwitchLinksTheChat) {
  configureChannels({{"webhook", true}});
  open();
  act("findChat", json::object(), "/notifications/finding"_json_pointer);
  EXPECT_EQ(
      statusText(),
      "error: This bot is currently connected to another integration. Use it for Tavrel notifications to "
      "continue.");
  EXPECT_EQ(section()["botConflict"], true);

  // The switch also looks for the chat. It finds the single one that the fixture configures,
  // numbered 424242, and fills it in as text with Telegram turned on.
  act("useBotForTavrel", json::object(), "/notifications/switching"_json_pointer);
  EXPECT_EQ(section()["botConflict"], false);
  EXPECT_EQ(statusText(), "ok: Linked Sandbox chat. Click Save notification settings to keep it.");
  EXPECT_EQ(section()["telegramEnabled"], true);
  EXPECT_EQ(section()["chatId"], "424242");
  // stored() gives null when there is no record, so the link so far lives in the page alone.
  EXPECT_EQ(stored("notification_preferences", false), nullptr) << "nothing stored before a save";

  act("savePreferences", json::object(), kSaving);
  EXPECT_EQ(stored("notification_preferences", false)["telegram"],
            json({{"enabled", true}, {"chatId", "424242"}}));
  act("sendTest", {{"channel", "telegram"}}, "/notifications/testing"_json_pointer);
  EXPECT_EQ(statusText(), "ok: Test telegram notification sent.");

  // The log lists the newest entry first: the test message, then the switch. A size of 2 also
  // shows that the refused search and the save added no entry.
  const auto audit = run(app->api().apiGet("/agent/audit?limit=25"))["data"];
  ASSERT_EQ(audit.size(), 2u);
  EXPECT_EQ(audit[0]["action"], "notification.test");
  EXPECT_EQ(audit[1]["action"], "telegram.relink");
}

TEST_F(NotificationSectionTest, FoundChatsAreTakenByTheirNumber) {
  open();
  // Changed after the page has loaded, so the search has to ask the server afresh.
  configureChannels({{"chats", json::array()}});
  act("findChat", json::object(), "/notifications/finding"_json_pointer);
  EXPECT_EQ(statusText(), "error: No chat found. Open the bot in Telegram, press Start, then try again.");

  // With several chats none is picked for the user. One id is a number and the other a string, and
  // both are published as text, so chooseChat can match either; a username is added to the label
  // where there is one.
  configureChannels({{"chats", json::array({{{"id", -100123}, {"title", "Ops"}},
                                            {{"id", "77"}, {"title", "Me"}, {"username", "me_user"}}})}});
  act("findChat", json::object(), "/notifications/finding"_json_pointer);
  EXPECT_EQ(statusText(), "ok: Found several chats. Choose the one you want in the list below.");
  const json chats =
      json::array({{{"id", "-100123"}, {"label", "Ops"}}, {{"id", "77"}, {"label", "Me (@me_user)"}}});
  EXPECT_EQ(section()["chats"], chats);
  // Choosing a chat also turns Telegram on, without a request.
  intent("chooseChat", {{"id", "-100123"}});
  EXPECT_EQ(section()["chatId"], "-100123");
  EXPECT_EQ(section()["telegramEnabled"], true);

  sandbox->script("/api/notifications/telegram/chats", "GET",
                  json::array({{{"status", 502}, {"body", {{"error", "Telegram is unreachable"}}}}}));
  act("findChat", json::object(), "/notifications/finding"_json_pointer);
  EXPECT_EQ(statusText(), "error: Telegram is unreachable");
  // A failure of another kind shows its text but must not offer to take over the bot.
  EXPECT_EQ(section()["botConflict"], false);
}

TEST_F(NotificationSectionTest, TheDigestReportsItsErrorsAndWhatItSent) {
  open();
  act("setPreference", {{"name", "emailEnabled"}, {"value", true}}, kSaving);
  // Email is on in the preferences but off on the server, so the send fails for that channel and
  // the error names it.
  configureChannels({{"email", false}});
  act("sendDigest", json::object(), "/notifications/sendingDigest"_json_pointer);
  EXPECT_EQ(statusText(), "error: Email: SMTP is not configured on the API server.");

  configureChannels({{"email", true}});
  // Turns Telegram on beside email, which makes the count in the next status 2.
  intent("chooseChat", {{"id", "424242"}});
  act("sendDigest", json::object(), "/notifications/sendingDigest"_json_pointer);
  EXPECT_EQ(statusText(), "ok: Digest sent to 2 channel(s).");
  // The digest just sent covered today's insights, so a second one finds nothing left.
  act("sendDigest", json::object(), "/notifications/sendingDigest"_json_pointer);
  EXPECT_EQ(statusText(), "ok: No unsent insights from today. New insights will be delivered automatically.");

  // Makes the insights count as unsent again; otherwise the next send would end with "No unsent
  // insights" and never reach the unknown chat.
  configureChannels({{"forgetDigests", true}});
  intent("chooseChat", {{"id", "999"}});  // a chat the bot does not know
  act("sendDigest", json::object(), "/notifications/sendingDigest"_json_pointer);
  // Email is still on, yet one failing channel is enough to turn the status into an error.
  EXPECT_EQ(statusText(), "error: Telegram: chat not found");
}

TEST_F(NotificationSectionTest, WithoutChannelsBothNotesShowAndTheButtonsAreOff) {
  // Has to come before open(), because the page reads the channels while it loads.
  configureChannels({{"email", false}, {"telegram", false}});
  open();
  EXPECT_EQ(section()["channels"]["email"], "server not configured");
  EXPECT_EQ(section()["channels"]["telegram"], "server not configured");
  EXPECT_EQ(section()["emailNote"], true);
  EXPECT_EQ(section()["telegramNote"], true);
  EXPECT_EQ(section()["findDisabled"], true);
  // With Telegram off on the server the page falls back to this bot, not to the @TavrelSandboxBot
  // that the fixture configures.
  EXPECT_EQ(section()["botLink"], "https://t.me/TavrelBiBot");
  EXPECT_EQ(section()["botName"], "@TavrelBiBot");
}

}  // namespace
}  // namespace tavrel::test
