/*
 * Loads what the settings page shows, applies edits to one shared state and saves its sections
 * separately. Construction publishes once and starts the load, which reads the account first
 * because later reads depend on the user id. While a load runs, intents are dropped; afterwards,
 * names this page does not know go to the notification section, which works on the same state and
 * tasks. Edits stay local until a save intent, except that notification switches save at once.
 * Coroutines check their ticket after waiting, so an outdated run does not write its results.
 */
#include "core/pages/settings/settings_page.hpp"

#include "core/base/number_text.hpp"
#include "core/base/utf8_text.hpp"
#include "core/base/white_space.hpp"
#include "core/page/attempt.hpp"
#include "core/pages/settings/settings_rules.hpp"
#include "core/platform/iso_time.hpp"
#include "core/services/setting_documents.hpp"
#include "core/services/url_encoding.hpp"

namespace tavrel {
namespace {

// Gives nothing when both the dataset id and the API key are missing or empty; either one is
// enough for a result. The key is passed on only in its masked form.
std::optional<KnowledgeKeys> knowledgeKeysOf(const std::optional<KnowledgeBaseRecord>& record) {
  const auto present = [](const std::optional<std::string>& text) { return text && !text->empty(); };
  if (!record || (!present(record->datasetId) && !present(record->apiKey))) return std::nullopt;
  KnowledgeKeys keys;
  keys.datasetId = record->datasetId.value_or("");
  keys.maskedApiKey = maskedApiKey(record->apiKey.value_or(""));
  // The limit may be stored as a number or as text, and both end up as text. Any other type leaves
  // it empty.
  if (const auto& limit = record->maxDocuments; limit && limit->is_number())
    keys.documentLimit = plainNumberText(limit->get<double>());
  else if (limit && limit->is_string())
    keys.documentLimit = limit->get<std::string>();
  keys.agentName = record->name.value_or("");
  return keys;
}

}  // namespace

// The notification section keeps references to state_ and tasks_, and its callback captures this
// page, so the page must stay at one address while it lives. The view configuration is worked out
// once, here.
SettingsPage::SettingsPage(PageContext& context)
    : context_(context),
      viewConfig_{context.locale(), context.api().apiUrl(), portalAccountUrl(context.pageConfig()),
                  portalPageUrl(context.pageConfig(), "/ai-settings"),
                  portalPageUrl(context.pageConfig(), "/")},
      tasks_(context.windowTasks()),
      notifications_(context, state_, tasks_, [this] { publish(); }) {
  publish();
  tasks_.spawn(load(tasks_.ticket()));
}

void SettingsPage::onIntent(std::string_view name, const json& args) {
  if (name == "reload") {
    // Handled ahead of the loading check below, with its own guard against a second load. After a
    // failed load the flag is down again, so this is the way to retry.
    if (!state_.loading) tasks_.spawn(load(tasks_.ticket()));
    return;
  }
  if (state_.loading) return;  // the sections are not on screen
  const bool organisation = state_.organisationId.has_value();
  if (name == "edit") {
    edit(stringField(args, "field").value_or(""), stringField(args, "value").value_or(""));
  } else if (name == "setMaxIterations") {
    if (!organisation) return;
    const auto typed = stringField(args, "value").value_or("");
    state_.maxIterations = typedMaxIterations(typed);
    // The field shows what was typed unless the rule replaced it.
    if (*state_.maxIterations == kFewestIterations && trimWhiteSpace(typed) != "1") ++state_.fieldsRevision;
    publish();
  } else if (name == "setDefaultMode") {
    const auto mode = stringField(args, "value").value_or("");
    if (mode != "agent" && mode != "chat") return;
    // Changes only the local copy; "saveAgentSettings" writes it.
    state_.agentPreferences["defaultMode"] = mode;
    publish();
  } else if (name == "setAiFeed") {
    // A missing `value` reads as null and is refused here, which matters because args["value"] on
    // a const object requires the key to exist.
    if (!organisation || !args.value("value", json()).is_boolean()) return;
    state_.aiFeedEnabled = args["value"].get<bool>();
    publish();
  } else if (name == "saveProfile") {
    if (!state_.savingProfile) tasks_.spawn(saveProfile(tasks_.ticket()));
  } else if (name == "saveWorkspace") {
    // saveWorkspace dereferences the organisation id, so this check is its precondition. A name of
    // nothing but white space is not sent.
    if (organisation && !state_.savingWorkspace && !isBlank(state_.workspaceName))
      tasks_.spawn(saveWorkspace(tasks_.ticket()));
  } else if (name == "saveBusinessContext") {
    // Shares its busy flag with the rename, so the two do not run at the same time. A blank
    // workspace name is accepted here.
    if (organisation && !state_.savingWorkspace) tasks_.spawn(saveBusinessContext(tasks_.ticket()));
  } else if (name == "saveAgentSettings") {
    if (!state_.userId.empty() && !state_.savingAgent) tasks_.spawn(saveAgentSettings(tasks_.ticket()));
  } else if (name == "testConnection") {
    if (!state_.testingConnection) tasks_.spawn(testConnection(tasks_.ticket()));
  } else if (name == "refreshActions") {
    if (!state_.loadingActions) tasks_.spawn(refreshActions(tasks_.ticket()));
  } else {
    // The result is not needed: a name that the section does not know either is ignored.
    notifications_.onIntent(name, args);
  }
}

// Takes typed text into the state without raising the revision, since the field already shows it.
// The description is cut at its character limit on the way in; unknown fields change nothing and
// publish nothing.
void SettingsPage::edit(std::string_view field, std::string value) {
  if (field == "displayName")
    state_.displayName = std::move(value);
  else if (field == "workspaceName")
    state_.workspaceName = std::move(value);
  else if (field == "description")
    state_.description = std::string(firstCharacters(value, kMaxBusinessDescriptionCharacters));
  else if (field == "emailAddress")
    state_.preferences.email.address = std::move(value);
  else if (field == "chatId")
    state_.preferences.telegram.chatId = std::move(value);
  else
    return;
  publish();
}

Task<void> SettingsPage::load(PageTasks::Ticket ticket) {
  state_.loading = true;
  state_.status.reset();
  publish();
  auto account = co_await attempt(context_.account().getAccount());
  if (!ticket.current()) co_return;
  // Without an account there is no user id to read the sections with, so they are skipped and the
  // failure becomes the page's status.
  if (account) {
    state_.userId = stringField(*account, "$id").value_or("");
    state_.email = stringField(*account, "email").value_or("");
    state_.displayName = stringField(*account, "name").value_or("");
    co_await readSections(ticket);
    if (!ticket.current()) co_return;
  } else {
    state_.status = StatusMessage{StatusMessage::Kind::Error, account.failureText("Failed to load settings")};
  }
  state_.loading = false;
  // Raised after the reads, so the text fields take the loaded values in place of what they showed
  // before.
  ++state_.fieldsRevision;
  publish();
}

// Reads one section after another and checks the ticket after each wait. The caller must have set
// the user id, and must check the ticket again itself, because an early return here looks the same
// as a finished one.
Task<void> SettingsPage::readSections(PageTasks::Ticket ticket) {
  // Every read here only fills its section: a failure leaves it at its default.
  auto& api = context_.api();
  const auto organisationId = co_await context_.identity().organisationIdOf(state_.userId);
  if (!ticket.current()) co_return;
  state_.organisationId = organisationId;
  // Emptied before the reads, so a reload that fails, or finds no organisation, does not keep
  // values from the previous load.
  state_.usage.reset();
  state_.workspaceName.clear();
  state_.description.clear();
  if (organisationId) {
    const auto usage =
        co_await attempt(api.apiGet("/ai/usage?organisationId=" + percentEncode(*organisationId)));
    if (!ticket.current()) co_return;
    if (usage) state_.usage = usageRecordOf(*usage);
    const auto organisation =
        co_await attempt(context_.account().getDocument("organisations", *organisationId));
    if (!ticket.current()) co_return;
    if (organisation) state_.workspaceName = stringField(*organisation, "name").value_or("");
    SettingScope scope{.organisationId = organisationId};
    const auto context = co_await getSetting(api, "workspace_context", std::move(scope));
    if (!ticket.current()) co_return;
    state_.description = context.is_object() ? stringField(context, "description").value_or("") : "";
  }
  // Has to come after the user and organisation ids are set, because the section reads both from
  // the shared state. It runs on the same ticket as the rest of the load.
  co_await notifications_.load(ticket);
  if (!ticket.current()) co_return;
  SettingScope userScope{.userId = state_.userId};
  state_.agentPreferences =
      agentPreferencesOf(co_await getSetting(api, "agent_preferences", std::move(userScope)));
  if (!ticket.current()) co_return;
  // Without an organisation these defaults stand, and onIntent refuses to change them.
  state_.maxIterations = kDefaultMaxIterations;
  state_.aiFeedEnabled = true;
  if (organisationId) {
    SettingScope settingsScope{.organisationId = organisationId};
    state_.maxIterations =
        storedMaxIterations(co_await getSetting(api, "agent_settings", std::move(settingsScope)));
    if (!ticket.current()) co_return;
    SettingScope feedScope{.organisationId = organisationId};
    state_.aiFeedEnabled = aiFeedEnabledOf(co_await getSetting(api, "ai_feed_enabled", std::move(feedScope)));
    if (!ticket.current()) co_return;
  }
  state_.knowledge = knowledgeKeysOf(co_await context_.identity().loadKnowledgeBaseRecord());
  if (!ticket.current()) co_return;
  state_.actions = json::array();
  if (organisationId) {
    // A failure during the load leaves the log empty without a message; the explicit refresh
    // reports it.
    auto actions = co_await attempt(readActions());
    if (!ticket.current()) co_return;
    if (actions) state_.actions = std::move(*actions);
  }
}

// Fetches up to 25 entries of the action log. An answer without a `data` array gives an empty
// list, and entries that are not records are left out. A failed request is raised, so both callers
// wrap this in attempt.
Task<json> SettingsPage::readActions() {
  const auto answer = co_await context_.api().apiGet("/agent/audit?limit=25");
  json actions = json::array();
  const auto data = answer.is_object() ? answer.find("data") : answer.end();
  if (answer.is_object() && data != answer.end() && data->is_array())
    for (const auto& entry : *data)
      if (entry.is_object()) actions.push_back(entry);
  co_return actions;
}

Task<void> SettingsPage::saveProfile(PageTasks::Ticket ticket) {
  state_.savingProfile = true;
  state_.status.reset();
  publish();
  // Worked out before the wait, so typing during the request does not change what is sent.
  const auto name = profileNameToSave(state_.displayName, state_.email);
  const auto account = co_await attempt(context_.account().updateName(name));
  if (!ticket.current()) co_return;
  state_.savingProfile = false;
  if (account) {
    // The name the server returned replaces the typed one, and the raised revision makes the field
    // show it. If the answer carries no name, the typed text stays.
    state_.displayName = stringField(*account, "name").value_or(state_.displayName);
    ++state_.fieldsRevision;
    state_.status = StatusMessage{StatusMessage::Kind::Ok, "Profile updated."};
  } else {
    state_.status =
        StatusMessage{StatusMessage::Kind::Error, account.failureText("Could not update your profile")};
  }
  publish();
}

// Needs an organisation id in the state, which onIntent checks before starting this.
Task<void> SettingsPage::saveWorkspace(PageTasks::Ticket ticket) {
  state_.savingWorkspace = true;
  state_.status.reset();
  publish();
  json change{{"name", std::string(trimWhiteSpace(state_.workspaceName))}};
  const auto renamed = co_await attempt(
      context_.account().updateDocument("organisations", *state_.organisationId, std::move(change)));
  if (!ticket.current()) co_return;
  state_.savingWorkspace = false;
  state_.status = renamed ? StatusMessage{StatusMessage::Kind::Ok, "Workspace updated."}
                          : StatusMessage{StatusMessage::Kind::Error,
                                          workspaceRenameFailureText(renamed.failureText(""))};
  publish();
}

Task<void> SettingsPage::saveBusinessContext(PageTasks::Ticket ticket) {
  state_.savingWorkspace = true;
  state_.status.reset();
  publish();
  // The company name comes from the workspace field as shown, even if that name was not saved with
  // "saveWorkspace". Both texts are trimmed for storage, while the fields keep what was typed.
  json value{{"companyName", std::string(trimWhiteSpace(state_.workspaceName))},
             {"description", std::string(trimWhiteSpace(state_.description))},
             {"updatedAt", formatIsoUtc(context_.clock().nowMs())}};
  SettingScope scope{.organisationId = state_.organisationId};
  const auto saved =
      co_await attempt(setSetting(context_.api(), "workspace_context", std::move(value), std::move(scope)));
  if (!ticket.current()) co_return;
  state_.savingWorkspace = false;
  state_.status =
      saved ? StatusMessage{StatusMessage::Kind::Ok,
                            "Business context saved. Tavrel will use it to tailor analysis and suggestions."}
            : StatusMessage{StatusMessage::Kind::Error, saved.failureText("Could not save business context")};
  publish();
}

Task<void> SettingsPage::saveAgentSettings(PageTasks::Ticket ticket) {
  state_.savingAgent = true;
  publish();
  // The three writes count as one save: the first that fails ends the rest, and its error text
  // becomes the status.
  const auto saved = co_await attempt(writeAgentSettings(ticket));
  if (!ticket.current()) co_return;
  state_.savingAgent = false;
  state_.status =
      saved ? StatusMessage{StatusMessage::Kind::Ok, "Agent and AI Feed settings saved."}
            : StatusMessage{StatusMessage::Kind::Error, saved.failureText("Could not save agent settings")};
  publish();
}

// Writes the user's agent preferences, then the organisation's iteration limit, then its feed
// switch. These are separate requests, so a failure at the second leaves the first stored. Without
// an organisation only the preferences are written, and the save still counts as successful.
Task<void> SettingsPage::writeAgentSettings(PageTasks::Ticket ticket) {
  auto& api = context_.api();
  SettingScope userScope{.userId = state_.userId};
  co_await setSetting(api, "agent_preferences", state_.agentPreferences, std::move(userScope));
  if (!ticket.current() || !state_.organisationId) co_return;
  // Fixed before the requests, so the number sent is the same one the state takes over at the end,
  // even if the field is edited in between.
  const auto steps = savedMaxIterations(state_.maxIterations);
  SettingScope settingsScope{.organisationId = state_.organisationId};
  json settings{{"maxIterations", steps}};
  co_await setSetting(api, "agent_settings", std::move(settings), std::move(settingsScope));
  if (!ticket.current()) co_return;
  SettingScope feedScope{.organisationId = state_.organisationId};
  co_await setSetting(api, "ai_feed_enabled", state_.aiFeedEnabled, std::move(feedScope));
  if (!ticket.current()) co_return;
  // Reached only when the three writes succeeded. The field then shows the number that was
  // actually stored.
  state_.maxIterations = steps;
  ++state_.fieldsRevision;
}

// Tries an ordinary API read and looks only at whether it succeeded; the conversations it returns
// are not used. The outcome has its own place in the state, so it does not replace the page's
// status message.
Task<void> SettingsPage::testConnection(PageTasks::Ticket ticket) {
  state_.testingConnection = true;
  publish();
  const auto answer = co_await attempt(context_.api().apiGet("/ai/chat/conversations"));
  if (!ticket.current()) co_return;
  ConnectionResult result;
  result.ok = static_cast<bool>(answer);
  result.text = answer ? "API reachable and authenticated. Chat, integrations and reports can use it."
                       : connectionFailureText(answer.failure(), "Unknown error");
  // Taken after the answer arrived, so it marks when the test ended.
  result.timeMs = context_.clock().nowMs();
  state_.connection = std::move(result);
  state_.testingConnection = false;
  publish();
}

Task<void> SettingsPage::refreshActions(PageTasks::Ticket ticket) {
  state_.loadingActions = true;
  publish();
  auto actions = co_await attempt(readActions());
  if (!ticket.current()) co_return;
  // On failure the entries already shown stay, and only the status changes.
  if (actions)
    state_.actions = std::move(*actions);
  else
    state_.status =
        StatusMessage{StatusMessage::Kind::Error, actions.failureText("Could not load the agent action log")};
  state_.loadingActions = false;
  publish();
}

// Rebuilds the whole slice from the state, so a change to state_ is not shown until this is
// called.
void SettingsPage::publish() {
  context_.publish("page.settings", settingsViewState(state_, viewConfig_));
}

}  // namespace tavrel
