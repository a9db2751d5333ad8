/*
 * Draws the form that connects an external data source and stores what the user enters as a new
 * entry in their integration settings. One table of fields drives both directions: the view state
 * lists its rows with starting values, and a save resolves the submitted values against the same
 * rows. A save checks the name and endpoint URL, reads the stored list, writes it back with the
 * new entry in front, then reports to the audit log. The pending interaction, the error text and
 * the saving flag are the state that the view and the save share.
 */
#include "core/chat/interaction/secure_integration_form.hpp"

#include <array>
#include <map>
#include <stdexcept>
#include <vector>

#include "core/base/white_space.hpp"
#include "core/page/attempt.hpp"
#include "core/platform/log.hpp"
#include "core/base/shown_failure.hpp"
#include "core/platform/uuid_v4.hpp"
#include "core/services/setting_documents.hpp"

namespace tavrel {
namespace {

// The read and the write in writeIntegration must use the same key, or the stored list would not
// be carried over.
constexpr const char* kSettingKey = "integrations_config";

// `value` is what gets compared and stored, `label` is only shown. Both are views, so they must
// point at text that outlives the table, such as literals.
struct Choice {
  std::string_view value, label;
};

// One row of the form, used for drawing the field and for resolving its value.
struct FieldSpec {
  std::string_view key;
  std::string_view label;
  std::string_view control;  // "text", "masked" or "choice"
  bool credential;           // always starts empty, whatever the request carries
  // Taken when the request brings no text for the field or, for a choice, one that is not offered.
  std::string_view fallback;
  std::string_view placeholder;
  std::vector<Choice> choices;
  // Only the view state uses this: resolvedValues fills in fields of the other grant type too,
  // because integrationEntry looks all of them up.
  std::string_view onlyWithGrant;  // "" when always shown
  bool noAutocomplete;
};

// The row order is the order of the fields in the view. integrationEntry and save look values up
// by these keys, so a renamed key must change there too. The array size must follow the number of
// rows: a size too large would leave blank fields at the end.
const std::array<FieldSpec, 15>& fieldSpecs() {
  static const std::array<FieldSpec, 15> specs{{
      {"name", "Integration name", "text", false, "", "e.g. Sales API", {}, "", false},
      {"type",
       "System",
       "choice",
       false,
       "custom",
       "",
       {{"custom", "Custom REST API"}, {"sage", "Sage"}, {"sap", "SAP"}, {"google_sheets", "Google Sheets"}},
       "",
       false},
      {"dataUrl", "Data endpoint URL", "text", false, "", "https://api.example.com/v1/orders", {}, "", false},
      {"endpointLabel", "Endpoint label", "text", false, "", "Orders", {}, "", false},
      {"method", "HTTP method", "choice", false, "GET", "", {{"GET", "GET"}, {"POST", "POST"}}, "", false},
      {"dataType", "Data type", "text", false, "", "orders", {}, "", false},
      {"responsePath", "Response path", "text", false, "data", "data", {}, "", false},
      {"grantType",
       "Authentication",
       "choice",
       false,
       "client_credentials",
       "",
       {{"client_credentials", "Client credentials"}, {"password", "Username/password"}},
       "",
       false},
      {"clientId", "Client ID", "text", true, "", "", {}, "client_credentials", true},
      {"clientSecret", "Client secret", "masked", true, "", "", {}, "client_credentials", true},
      {"apiKey", "API key (if required)", "masked", true, "", "", {}, "client_credentials", true},
      {"username", "Username", "text", true, "", "", {}, "password", false},
      {"password", "Password", "masked", true, "", "", {}, "password", true},
      {"tokenUrl",
       "Token URL (optional)",
       "text",
       false,
       "",
       "https://api.example.com/oauth/token",
       {},
       "",
       false},
      {"scope", "Scope (optional)", "text", false, "", "", {}, "", false},
  }};
  return specs;
}

// False for a field without choices, so callers check the control first.
bool isChoiceOf(const FieldSpec& spec, std::string_view value) {
  for (const auto& choice : spec.choices)
    if (choice.value == value) return true;
  return false;
}

// A field's starting value: credentials none; a choice only one it offers.
std::string initialValue(const FieldSpec& spec, const json& integration) {
  // Comes before the request is read, so a credential it carries reaches neither the view nor the
  // saved entry through a starting value.
  if (spec.credential) return "";
  auto value = stringField(integration, spec.key).value_or("");
  // A choice is tested against its list, other fields only for being empty: a `type` of "oracle"
  // becomes "custom", and an empty `responsePath` becomes "data".
  if (spec.control == "choice" ? !isChoiceOf(spec, value) : value.empty()) return std::string(spec.fallback);
  return value;
}

// The values the user typed over the starting values: a missing field keeps its start, and a
// choice the form does not offer falls back to it.
std::map<std::string, std::string, std::less<>> resolvedValues(const json& values, const json& integration) {
  std::map<std::string, std::string, std::less<>> resolved;
  for (const auto& spec : fieldSpecs()) {
    auto typed = stringField(values, spec.key);
    // An emptied text field counts as typed and stays empty, so save can reject an empty name. For
    // a choice, a typed "PUT" as `method` gives "POST" if the request asked for "POST", and "GET"
    // if it asked for nothing.
    if (!typed || (spec.control == "choice" && !isChoiceOf(spec, *typed)))
      typed = initialValue(spec, integration);
    resolved.emplace(spec.key, std::move(*typed));
  }
  return resolved;
}

std::string trimmed(std::string_view text) {
  return std::string(trimWhiteSpace(text));
}

// Builds the stored form of one integration, with a single endpoint whose id derives from the
// integration's. `v` must hold all the keys read here, since `at` dereferences the lookup
// unchecked; resolvedValues guarantees that.
json integrationEntry(const std::string& id, const std::map<std::string, std::string, std::less<>>& v) {
  const auto at = [&](std::string_view key) -> const std::string& { return v.find(key)->second; };
  const auto name = trimmed(at("name"));
  auto label = trimmed(at("endpointLabel"));
  auto responsePath = trimmed(at("responsePath"));
  // The fallbacks apply after trimming, so a label of spaces becomes the integration's name and a
  // blank response path becomes "data".
  json endpoint{{"id", "endpoint_" + id},
                {"label", label.empty() ? name : label},
                {"dataUrl", trimmed(at("dataUrl"))},
                {"method", at("method")},
                {"headers", json::array()},
                {"dataType", trimmed(at("dataType"))},
                {"responsePath", responsePath.empty() ? "data" : responsePath}};
  // The client secret, API key and password are stored exactly as typed, since white space can be
  // part of a secret; the other typed texts are trimmed.
  return {{"id", id},
          {"name", name},
          {"type", at("type")},
          {"grantType", at("grantType")},
          {"tokenUrl", trimmed(at("tokenUrl"))},
          {"clientId", trimmed(at("clientId"))},
          {"clientSecret", at("clientSecret")},
          {"apiKey", at("apiKey")},
          {"username", trimmed(at("username"))},
          {"password", at("password")},
          {"scope", trimmed(at("scope"))},
          {"endpoints", json::array({std::move(endpoint)})},
          {"enabled", true},
          {"ai_feed_enabled", true},
          {"push_to_knowledge", true},
          {"ai_objective", ""},
          {"ai_instruction", ""}};
}

// Writes the entry into integrations_config, then the audit entry.
Task<void> writeIntegration(PageContext& context, std::map<std::string, std::string, std::less<>> resolved,
                            std::string name) {
  // The context is held by reference across the awaits below and must outlive them, while the
  // values and the name are the coroutine's own copies.
  auto& api = context.api();
  const auto userId = co_await context.identity().currentUserId();
  if (userId.empty()) throw ShownFailure("Not signed in");
  const auto organisationId = co_await context.identity().organisationIdOf(userId);
  // The read must succeed: writing after a failed read would drop the stored integrations.
  SettingsFilter filter{.userId = userId, .settingKey = kSettingKey, .limit = 1};
  const auto documents = co_await settingsList(api, std::move(filter), /*strict=*/true);
  const auto stored = parseSettingValue(documents.empty() ? nullptr : &documents[0], json::array());
  // The new entry goes first: stored [A, B] becomes [new, A, B]. It gets a fresh id on each save,
  // so saving the same name twice adds two entries.
  json list = json::array({integrationEntry(uuidV4(), resolved)});
  if (stored.is_array()) list.insert(list.end(), stored.begin(), stored.end());
  SettingScope scope{.userId = userId, .organisationId = organisationId};
  co_await settingsUpsert(api, std::move(scope), kSettingKey, std::move(list));
  // Sent only after the settings write succeeded, and it carries the name but none of the
  // credentials.
  json audit{{"action", "integration.config_save"},
             {"resource", std::move(name)},
             {"status", "completed"},
             {"summary", "Integration configuration saved through secure chat setup"}};
  try {
    co_await api.apiPost("/agent/audit", std::move(audit));
  } catch (const std::exception& e) {
    // The configuration is saved; a missing audit entry does not undo that.
    log::warn(std::string("[integrations] audit entry not written: ") + e.what());
  }
}

}  // namespace

SecureIntegrationForm::SecureIntegrationForm(PageContext& context)
    : context_(context), lifetime_(context.windowTasks()) {}

// Takes a copy of the interaction and drops the error of an earlier one. A save still under way
// keeps its flag, so it goes on blocking a second one.
void SecureIntegrationForm::start(const json& interaction) {
  interaction_ = interaction;
  error_.clear();
}

Task<std::optional<std::string>> SecureIntegrationForm::save(json values) {
  // A second save during a running one is ignored and leaves the error text alone. No await stands
  // between this check and setting the flag, so two calls on one thread cannot both pass.
  if (saving_) co_return std::nullopt;
  // `value` throws on anything but an object, hence the check; before `start` the fields simply
  // take their fallbacks.
  const auto integration = interaction_.is_object() ? interaction_.value("integration", json()) : json();
  const auto resolved = resolvedValues(values, integration);
  const auto name = trimmed(resolved.at("name"));
  if (name.empty()) {
    error_ = "Enter a name for this integration.";
    co_return std::nullopt;
  }
  if (isBlank(resolved.at("dataUrl"))) {
    error_ = "Enter the endpoint URL to connect.";
    co_return std::nullopt;
  }
  // Set only once the input has passed, so the early returns above cannot leave the form stuck in
  // saving.
  saving_ = true;
  error_.clear();
  // The chat page may leave the screen, and this form with it, while a request is out.
  const auto ticket = lifetime_.ticket();
  auto saved = co_await attempt(writeIntegration(context_, resolved, name));
  // Must come before any member is touched: with an outdated ticket the form may already be gone.
  // The settings may have been written all the same.
  if (!ticket.current()) co_return std::nullopt;
  saving_ = false;
  if (!saved) {
    error_ = saved.failureText("Could not save integration configuration");
    co_return std::nullopt;
  }
  // The trimmed name is the sign of success; every other way out gives nullopt.
  co_return name;
}

// Starting values come from the request, not from what the user typed, so submitted credentials do
// not appear in the view state after a failed save.
json SecureIntegrationForm::viewState() const {
  const auto integration = interaction_.is_object() ? interaction_.value("integration", json()) : json();
  json fields = json::array();
  for (const auto& spec : fieldSpecs()) {
    json choices = json::array();
    for (const auto& choice : spec.choices)
      choices.push_back({{"value", choice.value}, {"label", choice.label}});
    fields.push_back({{"key", spec.key},
                      {"label", spec.label},
                      {"control", spec.control},
                      {"initial", initialValue(spec, integration)},
                      {"placeholder", spec.placeholder},
                      {"choices", std::move(choices)},
                      {"onlyWithGrant", spec.onlyWithGrant.empty() ? json() : json(spec.onlyWithGrant)},
                      {"noAutocomplete", spec.noAutocomplete}});
  }
  const auto question = interaction_.is_object() ? stringField(interaction_, "question").value_or("") : "";
  // `requiredKeys` names the two fields that save refuses when blank, so both places must change
  // together.
  return {{"form", true},
          {"title", "Secure integration setup"},
          {"intro",
           question +
               " Credentials below are saved directly to workspace settings and are not sent back to chat."},
          {"fields", std::move(fields)},
          {"error", error_},
          {"saving", saving_},
          {"saveLabel", "Save securely"},
          {"requiredKeys", json::array({"name", "dataUrl"})}};
}

}  // namespace tavrel
