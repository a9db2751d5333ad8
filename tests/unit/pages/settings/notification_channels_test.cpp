/*
 * Turns server answers about email and Telegram into channel states, chat lists and result
 * messages, then checks which controls of the settings page are disabled. The reading functions
 * accept JSON of the wrong shape and fall back to defaults. takeFoundChats may change the
 * preferences handed to it, while notificationSectionState and settingsViewState derive their JSON
 * from a SettingsState.
 */
#include "core/pages/settings/notification_channels.hpp"

#include <gtest/gtest.h>

#include "core/pages/settings/settings_view.hpp"

namespace tavrel {
namespace {

TEST(ChannelStatusOf, OnlyExactlyTrueIsReady) {
  // email is the string "true", not the boolean, so that channel does not count as ready.
  const auto status = channelStatusOf(
      json::parse(R"({"channels": {"email": "true", "telegram": true, "telegramBot": "@Bot"}})"));
  EXPECT_FALSE(status.email);
  EXPECT_TRUE(status.telegram);
  EXPECT_EQ(status.telegramBot, "@Bot");
  // Each answer lacks a usable channels object, the last because it holds an array there. Both
  // channels then read as off and the default bot is used.
  for (const auto* answer : {"{}", "[]", "null", R"({"channels": [true]})"}) {
    const auto none = channelStatusOf(json::parse(answer));
    EXPECT_FALSE(none.email || none.telegram) << answer;
    EXPECT_EQ(telegramBotLink(none), "https://t.me/TavrelBiBot");
    EXPECT_EQ(telegramBotName(none), "@TavrelBiBot");
  }
  // The @ belongs to the shown name only and is left out of the link.
  EXPECT_EQ(telegramBotLink(status), "https://t.me/Bot");
}

TEST(TakeFoundChats, OneLinksSeveralAskNoneIsAnError) {
  NotificationPreferences shown;
  // The numeric id becomes the text "42", and "junk" is skipped because it is no object, so one
  // chat remains.
  auto chats = telegramChatsOf(json::parse(R"({"chats": [{"id": 42, "title": "Me"}, "junk"]})"));
  ASSERT_EQ(chats.size(), 1u);
  // A single chat is linked at once by changing shown in place. That is not yet stored, which is
  // why the text asks the user to save.
  auto outcome = takeFoundChats(chats, shown);
  EXPECT_EQ(outcome.kind, StatusMessage::Kind::Ok);
  EXPECT_EQ(outcome.text, "Linked Me. Click Save notification settings to keep it.");
  EXPECT_TRUE(shown.telegram.enabled);
  EXPECT_EQ(shown.telegram.chatId, "42");

  NotificationPreferences untouched;
  chats = telegramChatsOf(
      json::parse(R"({"chats": [{"id": "1", "title": "A", "username": "a"}, {"id": 2, "title": "B"}]})"));
  // With several chats the choice is the user's, so the preferences must still equal a
  // default-built object afterwards.
  EXPECT_EQ(takeFoundChats(chats, untouched).text,
            "Found several chats. Choose the one you want in the list below.");
  EXPECT_EQ(untouched, NotificationPreferences{});
  // The username is added only where the chat has one.
  EXPECT_EQ(telegramChatLabel(chats[0]), "A (@a)");
  EXPECT_EQ(telegramChatLabel(chats[1]), "B");

  // An answer without "chats" gives an empty list, which is reported as an error.
  outcome = takeFoundChats(telegramChatsOf(json::object()), untouched);
  EXPECT_EQ(outcome.kind, StatusMessage::Kind::Error);
  EXPECT_EQ(outcome.text, "No chat found. Open the bot in Telegram, press Start, then try again.");
}

TEST(MentionsWebhook, InAnyLetterCase) {
  EXPECT_TRUE(mentionsWebhook("Conflict: can't use getUpdates method while webhook is active"));
  EXPECT_TRUE(mentionsWebhook("A WebHook is set"));
  EXPECT_FALSE(mentionsWebhook("Unauthorized"));
}

TEST(ResultTexts, OfTestsAndDigests) {
  EXPECT_EQ(testResultOf(json::parse(R"({"ok": true})"), "email").text, "Test email notification sent.");
  // Only the boolean true means success, so "yes" is a failure and the server's own error is
  // shown. Without an error text, a general sentence names the channel.
  EXPECT_EQ(testResultOf(json::parse(R"({"ok": "yes", "error": "Bad address"})"), "email").text,
            "Bad address");
  EXPECT_EQ(testResultOf(json::parse("[]"), "telegram").text,
            "Could not send the test telegram notification.");
  struct Case {
    const char* answer;
    StatusMessage::Kind kind;
    std::string text;
  };
  // Errors outrank the count: the first case did send 1 but still reports "a; b". An empty errors
  // list is no error, and a missing sent counts as 0.
  for (const auto& c : std::initializer_list<Case>{
           {R"({"errors": ["a", "b"], "sent": 1})", StatusMessage::Kind::Error, "a; b"},
           {R"({"errors": [], "sent": 0})", StatusMessage::Kind::Ok,
            "No unsent insights from today. New insights will be delivered automatically."},
           {R"({})", StatusMessage::Kind::Ok,
            "No unsent insights from today. New insights will be delivered automatically."},
           {R"({"sent": 2})", StatusMessage::Kind::Ok, "Digest sent to 2 channel(s)."},
       }) {
    const auto outcome = digestResultOf(json::parse(c.answer));
    EXPECT_EQ(outcome.kind, c.kind) << c.answer;
    EXPECT_EQ(outcome.text, c.text) << c.answer;
  }
}

TEST(NotificationSectionState, ProactiveOffDisablesTheChannelControlsButNotTheTests) {
  // The user id and both channels are set, so that proactive being off is the only reason left for
  // a control to be disabled.
  SettingsState state;
  state.userId = "u1";
  state.channels = ChannelStatus{.email = true, .telegram = true};
  state.preferences.proactive = false;
  state.preferences.email.enabled = true;
  state.preferences.telegram = {true, "42"};
  auto section = notificationSectionState(state);
  for (const auto* control : {"nativeDisabled", "severityDisabled", "channelBoxesDisabled", "digestDisabled"})
    EXPECT_EQ(section[control], true) << control;
  // The proactive switch itself must stay usable, or it could not be turned on again.
  for (const auto* control :
       {"sendTestEmailDisabled", "sendTestMessageDisabled", "saveDisabled", "proactiveDisabled"})
    EXPECT_EQ(section[control], false) << control;

  // An empty optional means unknown, which is not the same as both channels being off: the view
  // gets null, the tests are disabled and both notes appear.
  state.channels.reset();  // the status call failed
  section = notificationSectionState(state);
  EXPECT_EQ(section["channels"], nullptr);
  for (const auto* control :
       {"sendTestEmailDisabled", "sendTestMessageDisabled", "findDisabled", "emailNote", "telegramNote"})
    EXPECT_EQ(section[control], true) << control;
}

TEST(SettingsViewState, NeverCarriesMoreOfTheKeyThanItsMaskedForm) {
  SettingsState state;
  // The state is given the masked form only. The fields left unset show their fallbacks: a dash
  // for the limit and "Default agent" for the name.
  state.knowledge = KnowledgeKeys{.datasetId = "kb-1", .maskedApiKey = "••••wxyz"};
  const auto view = settingsViewState(state, {.locale = "en-US"});
  EXPECT_EQ(view["keys"]["record"]["apiKey"], "••••wxyz");
  EXPECT_EQ(view["keys"]["record"]["documentLimit"], "—");
  EXPECT_EQ(view["keys"]["record"]["agentName"], "Default agent");
  // No workspace was put in the state, so linked must be a plain false.
  EXPECT_EQ(view["workspace"]["linked"], false);
}

}  // namespace
}  // namespace tavrel
