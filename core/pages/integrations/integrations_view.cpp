/*
 * Builds the JSON the page is drawn from, out of the state and the locale, changing neither. Each
 * list entry becomes a card, and the editor's copy, when there is one, becomes descriptions of
 * fields, endpoints and check boxes. The "field" names sent here are the ones that the page's
 * setField and setEndpointField accept, so both sides must change together. The client secret, the
 * password and the API key leave only as a mark that they are set.
 */
#include "core/pages/integrations/integrations_view.hpp"

#include "core/pages/integrations/integration_rules.hpp"

namespace tavrel {
namespace {

json option(std::string_view value, std::string_view label) {
  return {{"value", value}, {"label", label}};
}

// Sends the stored text itself, so the members named in kSecretFields must go through secretField
// instead.
json textField(const IntegrationEntry& copy, std::string_view field, std::string_view label,
               std::string_view placeholder = {}) {
  json out{{"field", field}, {"label", label}, {"kind", "text"}, {"value", textOf(copy, field)}};
  if (!placeholder.empty()) out["placeholder"] = placeholder;
  return out;
}

// A masked field: its value stays in the core.
json secretField(const IntegrationEntry& copy, std::string_view field, std::string_view label) {
  const bool set = !textOf(copy, field).empty();
  json out{{"field", field}, {"label", label}, {"kind", "secret"}, {"secretSet", set}};
  // A fixed row of dots, so it tells nothing about the secret's length.
  if (set) out["placeholder"] = "••••••••";
  return out;
}

// The value is not compared with the options: a stored grant type outside the two offered is sent
// as it stands.
json selectField(std::string_view field, std::string_view label, std::string value, json options) {
  return {{"field", field},
          {"label", label},
          {"kind", "select"},
          {"value", std::move(value)},
          {"options", std::move(options)}};
}

// For flags that are on by default: a missing, null or non-boolean member reads as checked, and
// only a stored false unchecks it.
bool checkedUnlessFalse(const IntegrationEntry& copy, std::string_view field) {
  const auto it = copy.find(field);
  return it == copy.end() || !(it->is_boolean() && !it->get<bool>());
}

json editorView(const IntegrationsState& state, const IntegrationEntry& copy) {
  json types = json::array();
  // The options follow the table, so a type added there appears here without further change.
  for (const auto& type : kIntegrationTypes) types.push_back(option(type.type, type.label));
  json fields = json::array({
      textField(copy, "name", "Name", "e.g. Sage Production"),
      selectField("type", "Type", textOf(copy, "type"), std::move(types)),
      selectField(
          "grantType", "Grant type", textOf(copy, "grantType"),
          json::array({option("client_credentials", "Client credentials"), option("password", "Password")})),
      textField(copy, "tokenUrl", "Token URL", "https://api.example.com/oauth/token"),
      textField(copy, "clientId", "Client ID"),
      secretField(copy, "clientSecret", "Client secret"),
      textField(copy, "username", "Username"),
      secretField(copy, "password", "Password"),
      secretField(copy, "apiKey", "API key"),
      textField(copy, "scope", "Scope"),
      textField(copy, "ai_objective", "AI objective (what the agent should use this data for)",
                "e.g. Track sales orders and revenue"),
  });
  json endpoints = json::array();
  // The id sent with each endpoint is what "removeEndpoint" and "setEndpointField" expect back as
  // endpointId.
  for (const auto& endpoint : endpointsOf(copy)) {
    endpoints.push_back(
        {{"id", textOf(endpoint, "id")},
         {"fields", json::array({
                        textField(endpoint, "label", "Label", "e.g. Sales orders"),
                        textField(endpoint, "dataUrl", "Data URL", "https://api.example.com/v1/orders"),
                        selectField("method", "Method", textOf(endpoint, "method"),
                                    json::array({option("GET", "GET"), option("POST", "POST")})),
                        textField(endpoint, "dataType", "Data type", "orders"),
                        textField(endpoint, "responsePath", "Response path", "data"),
                    })},
         {"removeText", "Remove"}});
  }
  // Read the other way round from the two flags below it: only a stored true checks the box, so an
  // entry without the member shows as not enabled.
  const auto enabled = copy.find("enabled");
  // The title depends on whether the id is in the list, not on how the editor was opened. If a
  // refresh no longer finds the entry being edited, the title becomes "New integration", which
  // fits, as saving would then append it.
  json out{
      {"id", textOf(copy, "id")},
      {"title", placeOf(state.list, textOf(copy, "id")) ? "Edit integration" : "New integration"},
      {"closeText", "Close"},
      {"fields", std::move(fields)},
      {"endpointsTitle", "Endpoints"},
      {"addEndpointText", "Add endpoint"},
      {"endpoints", std::move(endpoints)},
      {"checks", json::array({
                     {{"field", "enabled"},
                      {"label", "Enabled (the agent may query this integration)"},
                      {"checked", enabled != copy.end() && enabled->is_boolean() && enabled->get<bool>()}},
                     {{"field", "ai_feed_enabled"},
                      {"label", "Show in AI Feed"},
                      {"checked", checkedUnlessFalse(copy, "ai_feed_enabled")}},
                     {{"field", "push_to_knowledge"},
                      {"label", "Push synced records to the knowledge base"},
                      {"checked", checkedUnlessFalse(copy, "push_to_knowledge")}},
                 })},
      {"saveText", "Save"},
      {"cancelText", "Cancel"},
      {"saving", state.saving},
  };
  if (endpointsOf(copy).empty()) out["noEndpointsText"] = "No endpoints yet. Add at least one to sync data.";
  return out;
}

json cardView(const IntegrationsState& state, const IntegrationEntry& entry, std::string_view locale) {
  const auto id = textOf(entry, "id");
  const auto& endpoints = endpointsOf(entry);
  // An empty optional equals no text, not even "", so without a running action no card is marked,
  // whatever its id.
  const bool running = state.runningId == id;
  // A list element that is not an object is tolerated here and shown as disabled.
  const auto enabledIt = entry.is_object() ? entry.find("enabled") : entry.end();
  const bool enabled =
      entry.is_object() && enabledIt != entry.end() && enabledIt->is_boolean() && enabledIt->get<bool>();
  auto name = textOf(entry, "name");
  json chips = json::array();
  for (const auto& endpoint : endpoints)
    chips.push_back({{"id", textOf(endpoint, "id")}, {"text", endpointChipText(endpoint)}});
  // For type "sage" with two endpoints and no synchronisation yet, the line reads "sage · 2
  // endpoints · last synced never". actionsDisabled follows the conditions under which
  // runOnEndpoints refuses; an integration without endpoints can still be toggled.
  json card{
      {"id", id},
      {"name", name.empty() ? "Untitled integration" : name},
      {"enabled", enabled},
      {"badge", enabled ? "enabled" : "disabled"},
      {"line", textOf(entry, "type") + " · " + endpointCountText(endpoints.size()) + " · last synced " +
                   lastSyncedText(entry, locale)},
      {"running", running},
      {"actionsDisabled", running || endpoints.empty()},
      {"toggleText", enabled ? "Disable" : "Enable"},
      {"chips", std::move(chips)},
      {"result", nullptr},
  };
  // The state holds one result at a time, and it goes to the card of its own integration. The
  // other cards keep the null set above, so the key is present either way.
  if (state.result && state.result->integrationId == id)
    card["result"] = {{"success", state.result->success}, {"text", state.result->text}};
  return card;
}

}  // namespace

json integrationsView(const IntegrationsState& state, std::string_view locale) {
  json cards = json::array();
  // Cards keep the order of the stored list; nothing is sorted here.
  for (const auto& entry : state.list) cards.push_back(cardView(state, entry, locale));
  // An empty error text and a closed editor are sent as null rather than left out, whereas the
  // loading and empty texts below are added only when they apply.
  json view{
      {"title", "Integrations"},
      {"subtitle", "Connect external systems the agent can query and sync."},
      {"refreshText", "Refresh"},
      {"askText", "Ask Tavrel"},
      {"newText", "New integration"},
      {"loading", state.loading},
      {"error", state.error.empty() ? json() : json(state.error)},
      {"editor", state.editor ? editorView(state, *state.editor) : json()},
      {"cards", std::move(cards)},
      {"buttons",
       {{"test", {{"text", "Test"}, {"tip", "Test the external HTTPS connection"}}},
        {"fetch", {{"text", "Fetch"}, {"tip", "Fetch records from the external integration"}}},
        {"sync", {{"text", "Sync"}, {"tip", "Sync to knowledge base"}}},
        {"edit", {{"tip", "Edit"}}},
        {"delete", {{"tip", "Delete"}}}}},
      {"footText", "Credentials are stored in your workspace settings and used server-side by sync jobs."},
  };
  if (state.loading) view["loadingText"] = "Loading integrations...";
  // Held back during a load, when an empty list does not yet mean that nothing is configured, and
  // while the editor is open, when the invitation to create one has already been taken up.
  if (!state.loading && state.list.empty() && !state.editor)
    view["emptyText"] = "No integrations configured yet. Create one to let the agent query external systems.";
  return view;
}

}  // namespace tavrel
