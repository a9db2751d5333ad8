/*
 * Builds the JSON that the settings view draws from the page's state and fixed configuration,
 * changing neither. settingsViewState puts the whole slice together from one builder per section,
 * and the notification section's builder can also be called alone. Texts, fallbacks and the flags
 * that enable or disable controls are worked out here on each call, so a change shows only once
 * the state is built and published again. Parts that have not been read or do not apply are mostly
 * sent as null.
 */
#include "core/pages/settings/settings_view.hpp"

#include <algorithm>

#include "core/base/number_text.hpp"
#include "core/base/white_space.hpp"
#include "core/pages/settings/settings_rules.hpp"

namespace tavrel {
namespace {

json orNull(const std::optional<std::string>& text) {
  return text ? json(*text) : json();
}

json statusState(const std::optional<StatusMessage>& status) {
  if (!status) return nullptr;
  return {{"kind", status->kind == StatusMessage::Kind::Ok ? "ok" : "error"}, {"text", status->text}};
}

// The shown number is not rounded or limited here: a typed 40 stays "40" in the field until
// savedMaxIterations brings it to 12 on saving.
std::string stepsText(const std::optional<double>& steps) {
  if (!steps) return {};
  return plainNumberText(*steps);
}

json planState(const SettingsState& state, const SettingsViewConfig& config) {
  // Without a usage record the account type is empty, which planTitle and planButtonText both
  // treat as free. The card then reads "Free Plan" with "Upgrade plan", and usageText and bar stay
  // null.
  const auto accountType = state.usage ? state.usage->accountType : std::string();
  json plan{{"title", planTitle(accountType)},
            {"buttonText", planButtonText(accountType)},
            {"url", config.accountUrl},
            {"usageText", nullptr},
            {"bar", nullptr}};
  if (state.usage) {
    plan["usageText"] = usageSummaryText(*state.usage, config.locale);
    plan["bar"] = {{"percent", usagePercent(*state.usage)}, {"tone", usageBarTone(*state.usage)}};
  }
  return plan;
}

json workspaceState(const SettingsState& state, const SettingsViewConfig& config) {
  // An unlinked workspace carries only these two members, so a reader must test "linked" before
  // using the name, description or saving flags.
  if (!state.organisationId) return {{"linked", false}, {"setupUrl", config.portalUrl}};
  // canSaveName looks at the name alone: a name of blanks blocks saving it, while an empty
  // description has no effect on the flag.
  return {{"linked", true},
          {"id", *state.organisationId},
          {"name", state.workspaceName},
          {"description", state.description},
          {"saving", state.savingWorkspace},
          {"canSaveName", !state.savingWorkspace && !isBlank(state.workspaceName)}};
}

json agentState(const SettingsState& state) {
  // json::value throws on anything but an object. The state starts with an empty object and
  // agentPreferencesOf returns one, and whatever else is put in agentPreferences must be one too.
  const auto mode = state.agentPreferences.value("defaultMode", json());
  const bool workspace = state.organisationId.has_value();
  return {{"defaultMode", mode == "chat" ? "chat" : "agent"},
          {"maxIterations", stepsText(state.maxIterations)},
          {"aiFeedEnabled", state.aiFeedEnabled},
          {"workspaceScoped", workspace},
          {"saving", state.savingAgent},
          {"canSave", !state.savingAgent && !state.userId.empty()}};
}

json keysState(const SettingsState& state, const SettingsViewConfig& config) {
  json keys{{"portalUrl", config.keysUrl}, {"record", nullptr}};
  // With no knowledge record the member stays null. The key arrives already masked in the state,
  // so the full key can't reach the view from here. value_or replaces only a missing document
  // limit; an empty one is passed on as it is.
  if (state.knowledge)
    keys["record"] = {
        {"datasetId", state.knowledge->datasetId.empty() ? "—" : state.knowledge->datasetId},
        {"apiKey", state.knowledge->maskedApiKey},
        {"documentLimit", state.knowledge->documentLimit.value_or("—")},
        {"agentName", state.knowledge->agentName.empty() ? "Default agent" : state.knowledge->agentName}};
  return keys;
}

json actionsState(const SettingsState& state) {
  json rows = json::array();
  // Entries must be objects, since action.value below throws on other types.
  for (const auto& action : state.actions) {
    const auto status = stringField(action, "status").value_or("");
    const auto summary = stringField(action, "summary").value_or("");
    json id = action.value("id", json());
    // An entry without a usable id gets its row index, read before the row is added: the third row
    // gets 2. The tone is taken from the raw status, and an empty one is "good", which agrees with
    // the "completed" shown for it.
    rows.push_back({{"id", id.is_string() || id.is_number() ? id : json(rows.size())},
                    {"title", actionTitle(action)},
                    {"summary", summary.empty() ? "Completed" : summary},
                    {"status", status.empty() ? "completed" : status},
                    {"tone", actionStatusTone(status)},
                    {"time", actionTime(action)}});
  }
  return {{"loading", state.loadingActions}, {"rows", std::move(rows)}};
}

}  // namespace

json notificationSectionState(const SettingsState& state) {
  const auto& shown = state.preferences;
  // Channels that were not read, or whose read failed, count as not ready. The test and find
  // buttons are then disabled and both notes are shown, just as for a server without the channels.
  const bool emailReady = state.channels && state.channels->email;
  const bool telegramReady = state.channels && state.channels->telegram;
  const bool saving = state.savingPreferences;
  const bool testing = state.testingChannel.has_value();
  // The boxes under the proactive switch depend on it, but the switch itself is locked only while
  // saving; otherwise it could not be turned on again.
  const bool channelBoxesDisabled = saving || !shown.proactive;
  json channels;
  if (state.channels)
    channels = {
        {"email", emailReady ? "ready" : "server not configured"},
        {"emailReady", emailReady},
        {"telegram", telegramReady ? (state.channels->telegramBot.empty() ? std::string("ready")
                                                                          : state.channels->telegramBot)
                                   : std::string("server not configured")},
        {"telegramReady", telegramReady}};
  json chats = json::array();
  // The list is a choice between several chats, so a single found chat yields an empty list here.
  if (state.foundChats.size() > 1)
    for (const auto& chat : state.foundChats)
      chats.push_back({{"id", chat.id}, {"label", telegramChatLabel(chat)}});
  // A named default lets the reference below bind to an object that lives until the return,
  // without copying the channel status.
  const ChannelStatus noChannels;
  const auto& status = state.channels ? *state.channels : noChannels;
  // A running test on either channel disables both test buttons. The Telegram test also needs a
  // chat id, whereas finding chats needs only a ready bot, so the id can be looked up while the
  // field is empty. With Telegram ready and enabled, no test running and chatId "", the test
  // button is disabled and the find button is not.
  return {
      {"channels", channels},
      {"proactive", shown.proactive},
      {"native", shown.native},
      {"minSeverity", shown.minSeverity},
      {"emailEnabled", shown.email.enabled},
      {"emailAddress", shown.email.address},
      {"emailPlaceholder", state.email.empty() ? "you@example.com" : state.email},
      {"telegramEnabled", shown.telegram.enabled},
      {"chatId", shown.telegram.chatId},
      {"botName", telegramBotName(status)},
      {"botLink", telegramBotLink(status)},
      {"saving", saving},
      {"testing", orNull(state.testingChannel)},
      {"finding", state.findingChats},
      {"switching", state.switchingBot},
      {"sendingDigest", state.sendingDigest},
      {"botConflict", state.botConflict},
      {"chats", std::move(chats)},
      {"proactiveDisabled", saving},
      {"nativeDisabled", channelBoxesDisabled},
      {"severityDisabled", channelBoxesDisabled},
      {"channelBoxesDisabled", channelBoxesDisabled},
      {"emailAddressDisabled", !shown.email.enabled},
      {"sendTestEmailDisabled", !shown.email.enabled || testing || !emailReady},
      {"emailNote", !emailReady},
      {"chatIdDisabled", !shown.telegram.enabled},
      {"findDisabled", state.findingChats || !telegramReady},
      {"sendTestMessageDisabled",
       !shown.telegram.enabled || shown.telegram.chatId.empty() || testing || !telegramReady},
      {"telegramNote", !telegramReady},
      {"saveDisabled", saving || state.userId.empty()},
      {"digestDisabled", state.sendingDigest || state.userId.empty() || !shown.proactive},
  };
}

json settingsViewState(const SettingsState& state, const SettingsViewConfig& config) {
  // Stays null until a connection test has left a result, so the view can tell "not tested" from a
  // failed test, whose "ok" is false.
  json connection;
  if (state.connection)
    connection = {
        {"ok", state.connection->ok}, {"text", state.connection->text}, {"timeMs", state.connection->timeMs}};
  return {
      {"loading", state.loading},
      {"status", statusState(state.status)},
      {"revision", state.fieldsRevision},
      {"profile",
       {{"displayName", state.displayName}, {"email", state.email}, {"saving", state.savingProfile}}},
      {"plan", planState(state, config)},
      {"workspace", workspaceState(state, config)},
      {"notifications", notificationSectionState(state)},
      {"agent", agentState(state)},
      {"keys", keysState(state, config)},
      {"diagnostics",
       {{"apiBase", config.apiUrl}, {"testing", state.testingConnection}, {"result", connection}}},
      {"actions", actionsState(state)},
  };
}

}  // namespace tavrel
