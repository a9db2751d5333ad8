/*
 * Turns named intents into changes of the page's state and into coroutines that call the server,
 * publishing the view as they go. The editor works on a copy of an entry, so nothing typed reaches
 * the list before Save. Saving, toggling, deleting, fetching and syncing alter the list through
 * commit, which waits for its turn, changes a copy, writes it and only then shows it. Coroutines
 * check their ticket after waiting and before they publish. Writes need the user id and the
 * readable list that load provides, so a load has to succeed first.
 */
#include "core/pages/integrations/integrations_page.hpp"

#include <array>

#include "core/base/shown_failure.hpp"
#include "core/pages/integrations/integration_rules.hpp"
#include "core/platform/iso_time.hpp"
#include "core/services/failure_text.hpp"
#include "core/services/setting_documents.hpp"
#include "core/services/url_encoding.hpp"

namespace tavrel {
namespace {

// An absent argument reads as "", so handlers have no separate case for it: setField without
// "field" finds "" in neither name list and returns without publishing.
std::string textArg(const json& args, std::string_view name) {
  return stringField(args, name).value_or("");
}

// The fields of the editor a text may be typed into, and its check boxes.
constexpr std::array kTextFields{"name",     "type",         "grantType",   "tokenUrl",
                                 "clientId", "clientSecret", "username",    "password",
                                 "apiKey",   "scope",        "ai_objective"};
// Kept apart from the text fields because setField stores these as booleans. A name in neither
// list is refused.
constexpr std::array kCheckFields{"enabled", "ai_feed_enabled", "push_to_knowledge"};
// "id" is not in this list, so setEndpointField cannot change the key by which it and
// removeEndpoint find an endpoint.
constexpr std::array kEndpointFields{"label", "dataUrl", "method", "dataType", "responsePath"};

// A template because the arrays differ in length and so in type. Their elements are C strings;
// going through string_view makes == compare characters rather than pointers.
template <typename Fields>
bool oneOf(const Fields& fields, std::string_view name) {
  for (std::string_view field : fields)
    if (field == name) return true;
  return false;
}

}  // namespace

IntegrationsPage::IntegrationsPage(PageContext& context)
    : context_(context),
      random_(std::random_device{}()),
      writeTurns_(context.executor()),
      tasks_(context.windowTasks()),
      loads_(context.windowTasks()) {
  // The first load takes the same way as the "refresh" intent, which ignores its argument.
  refresh(json());
}

void IntegrationsPage::onIntent(std::string_view name, const json& args) {
  using Handler = void (IntegrationsPage::*)(const json&);
  // One signature for all handlers lets a table replace a chain of tests, which is why some take
  // arguments they ignore. The size must match the rows: a missing row would leave an entry with
  // an empty name and a null handler.
  static constexpr std::array<std::pair<std::string_view, Handler>, 15> kIntents{{
      {"refresh", &IntegrationsPage::refresh},
      {"askTavrel", &IntegrationsPage::askTavrel},
      {"newIntegration", &IntegrationsPage::newIntegration},
      {"edit", &IntegrationsPage::edit},
      {"closeEditor", &IntegrationsPage::closeEditor},
      {"setField", &IntegrationsPage::setField},
      {"addEndpoint", &IntegrationsPage::addEndpoint},
      {"removeEndpoint", &IntegrationsPage::removeEndpoint},
      {"setEndpointField", &IntegrationsPage::setEndpointField},
      {"save", &IntegrationsPage::save},
      {"toggle", &IntegrationsPage::toggle},
      {"delete", &IntegrationsPage::remove},
      {"test", &IntegrationsPage::test},
      {"fetch", &IntegrationsPage::fetch},
      {"sync", &IntegrationsPage::sync},
  }};
  // An unknown intent matches no row and does nothing.
  for (const auto& [intent, handler] : kIntents)
    if (intent == name) return (this->*handler)(args);
}

void IntegrationsPage::refresh(const json&) {
  // A refresh during a running load is dropped, not queued.
  if (state_.loading) return;
  loads_.restart();
  loads_.spawn(load(loads_.ticket()));
}

void IntegrationsPage::askTavrel(const json&) {
  // The prompt becomes the value of q, so it is percent-encoded: a bare "&" or "#" in it would end
  // the value early.
  context_.navigate("/?q=" + percentEncode(kAskTavrelIntegrationPrompt));
}

void IntegrationsPage::newIntegration(const json&) {
  // The qualification is needed, since the plain name would find this member function. The new
  // entry lives only in the editor until Save commits it, and it replaces whatever the editor
  // held.
  state_.editor = tavrel::newIntegration(random_);
  state_.error.clear();
  publish();
}

void IntegrationsPage::edit(const json& args) {
  const auto* entry = entryOf(textArg(args, "id"));
  if (!entry) return;
  // A copy, so typing leaves the card as it is, and the editor outlives any replacement of the
  // list that entry points into.
  state_.editor = *entry;
  state_.error.clear();
  publish();
}

// Discards the copy. A save already under way goes on, because saveEntry holds its own entry.
void IntegrationsPage::closeEditor(const json&) {
  state_.editor.reset();
  publish();
}

void IntegrationsPage::setField(const json& args) {
  if (!state_.editor) return;
  const auto field = textArg(args, "field");
  auto& copy = *state_.editor;
  if (oneOf(kTextFields, field)) {
    const auto value = textArg(args, "value");
    copy[field] = value;
    // Choosing a type overwrites an earlier choice of grant: "sage" sets "password", "sap" sets
    // "client_credentials". A grant type set afterwards stays.
    if (field == "type") copy["grantType"] = std::string(defaultGrantOf(value));
  } else if (oneOf(kCheckFields, field)) {
    const auto value = args.find("value");
    // Only a JSON true checks the box; a missing value, the text "true" or the number 1 is stored
    // as false.
    copy[field] = value != args.end() && value->is_boolean() && value->get<bool>();
  } else {
    return;
  }
  publish();
}

void IntegrationsPage::addEndpoint(const json&) {
  if (!state_.editor) return;
  auto& copy = *state_.editor;
  // Reading an absent member with [] creates it as null, so this one test covers a missing, null
  // or wrongly typed list before push_back, which throws on a text or a number.
  if (!copy["endpoints"].is_array()) copy["endpoints"] = IntegrationEntry::array();
  copy["endpoints"].push_back(newEndpoint(random_));
  publish();
}

void IntegrationsPage::removeEndpoint(const json& args) {
  if (!state_.editor || !(*state_.editor)["endpoints"].is_array()) return;
  auto& endpoints = (*state_.editor)["endpoints"];
  const auto id = textArg(args, "endpointId");
  for (auto it = endpoints.begin(); it != endpoints.end(); ++it) {
    if (textOf(*it, "id") != id) continue;
    // Erasing invalidates the iterator, so the loop has to end here. With a repeated id only the
    // first endpoint goes.
    endpoints.erase(it);
    publish();
    return;
  }
}

void IntegrationsPage::setEndpointField(const json& args) {
  if (!state_.editor || !(*state_.editor)["endpoints"].is_array()) return;
  const auto field = textArg(args, "field");
  if (!oneOf(kEndpointFields, field)) return;
  const auto id = textArg(args, "endpointId");
  for (auto& endpoint : (*state_.editor)["endpoints"]) {
    // Elements that are not objects are passed over, because assigning a named member to a text or
    // a number throws.
    if (textOf(endpoint, "id") != id || !endpoint.is_object()) continue;
    endpoint[field] = textArg(args, "value");
    publish();
    return;
  }
}

void IntegrationsPage::save(const json&) {
  if (!state_.editor || state_.saving) return;
  // The check runs on the trimmed copy, so a name of two spaces becomes "" and is refused, while
  // the editor keeps what was typed. This copy, not the editor, is what gets written.
  auto entry = entryToStore(*state_.editor);
  if (textOf(entry, "name").empty()) {
    state_.error = "Give the integration a name before saving.";
    publish();
    return;
  }
  state_.saving = true;
  state_.error.clear();
  publish();
  tasks_.spawn(saveEntry(tasks_.ticket(), std::move(entry)));
}

void IntegrationsPage::toggle(const json& args) {
  const auto id = textArg(args, "id");
  if (!entryOf(id) || state_.runningId == id) return;
  // The earlier result line stays, since toggling produces none of its own.
  startAction(id, false);
  tasks_.spawn(toggleEntry(tasks_.ticket(), id));
}

void IntegrationsPage::remove(const json& args) {
  const auto id = textArg(args, "id");
  if (!entryOf(id) || state_.runningId == id) return;
  // No running mark yet: deleteEntry sets it after the confirmation, so a declined question leaves
  // the card and the error text untouched.
  tasks_.spawn(deleteEntry(tasks_.ticket(), id));
}

void IntegrationsPage::test(const json& args) {
  runOnEndpoints(args, &IntegrationsPage::testEntry);
}

void IntegrationsPage::fetch(const json& args) {
  runOnEndpoints(args, &IntegrationsPage::fetchEntry);
}

void IntegrationsPage::sync(const json& args) {
  runOnEndpoints(args, &IntegrationsPage::syncEntry);
}

// The common gate of test, fetch and sync. It refuses the same cases for which cardView disables
// the buttons, so an intent sent regardless has no effect.
void IntegrationsPage::runOnEndpoints(const json& args, EntryAction action) {
  const auto id = textArg(args, "id");
  const auto* entry = entryOf(id);
  if (!entry || endpointsOf(*entry).empty() || state_.runningId == id) return;
  startAction(id, true);
  tasks_.spawn((this->*action)(tasks_.ticket(), id));
}

Task<void> IntegrationsPage::load(PageTasks::Ticket ticket) {
  state_.loading = true;
  state_.error.clear();
  publish();
  // Kept instead of shown in the catch, so that the ticket check after it decides first whether
  // the page may still be changed. The actions below follow the same pattern.
  std::optional<std::string> failure;
  try {
    const auto account = co_await context_.account().getAccount();
    if (!ticket.current()) co_return;
    userId_ = stringField(account, "$id").value_or("");
    organisationId_ = co_await context_.identity().organisationIdOf(userId_);
    if (!ticket.current()) co_return;
    // Filled aside and moved into the state at the end, so a failed load leaves the list shown
    // before.
    std::vector<IntegrationEntry> list;
    bool found = false;
    bool unreadable = false;
    // By the user alone (a failure ends the load), then by the organisation alone (a failure
    // finds nothing).
    const std::array<std::pair<SettingsFilter, bool>, 2> lookups{{
        {{.userId = userId_, .settingKey = std::string(kIntegrationsConfigKey), .limit = 1}, true},
        {{.organisationId = organisationId_, .settingKey = std::string(kIntegrationsConfigKey), .limit = 1},
         false},
    }};
    for (const auto& [filter, strict] : lookups) {
      if (found) break;
      // Without either id only the setting key would be left to search by, and the document found
      // could belong to anyone. A user without an organisation therefore gets the first lookup
      // alone.
      if (filter.userId.value_or("").empty() && filter.organisationId.value_or("").empty()) continue;
      auto lookup = filter;
      const auto documents = co_await settingsList(context_.api(), std::move(lookup), strict);
      if (!ticket.current()) co_return;
      if (!documents.is_array() || documents.empty()) continue;
      const auto value = parseSettingValue(&documents.front(), json::array());
      if (value.is_array()) {
        list.assign(value.begin(), value.end());
        found = true;
      } else {
        unreadable = true;
      }
    }
    state_.list = withEndpointLists(std::move(list));
    // Finding no document counts as read, so a first integration can be saved. A document that
    // held no list, with no list found elsewhere, gives false, and commit then refuses to
    // overwrite it.
    listRead_ = found || !unreadable;
  } catch (const std::exception& e) {
    failure = failureText(e, "Failed to load integrations");
  }
  if (!ticket.current()) co_return;
  if (failure) state_.error = *failure;
  state_.loading = false;
  publish();
}

Task<bool> IntegrationsPage::commit(PageTasks::Ticket ticket, ListChange change) {
  // The list is copied only after the turn has come. If a toggle and a delete overlap, the second
  // starts from the list the first one stored; a copy taken earlier would undo that change.
  auto turn = co_await writeTurns_.next();
  if (!ticket.current()) co_return false;
  // These throw because a false return carries no message: the caller's catch turns the exception
  // into the text it shows.
  if (userId_.empty()) throw ShownFailure("Not signed in");
  if (!listRead_) throw IntegrationsConfigUnreadable();
  auto list = state_.list;
  if (!change(list)) co_return false;
  WorkspaceRecord scope{.userId = userId_, .organisationId = organisationId_.value_or("")};
  // One copy is given away to the request, the other is shown once the write succeeds. When the
  // write throws, state_.list has not been touched and the page shows no unsaved change.
  auto written = list;
  co_await writeIntegrationsConfig(context_.api(), std::move(scope), std::move(written));
  if (!ticket.current()) co_return false;
  state_.list = std::move(list);
  publish();
  co_return true;
}

// Callers await this after publishing their outcome, so a slow audit request holds up nothing on
// the page.
Task<void> IntegrationsPage::recordAuditEvent(json event) {
  try {
    co_await context_.api().apiPost("/agent/audit", std::move(event));
  } catch (const std::exception&) {
    // The audit log is told what it can be told; the change stands either way.
  }
}

Task<void> IntegrationsPage::saveEntry(PageTasks::Ticket ticket, IntegrationEntry entry) {
  const auto id = textOf(entry, "id");
  const auto name = textOf(entry, "name");
  bool existed = false;
  std::optional<std::string> failure;
  try {
    // The change works on this coroutine's locals by reference, so commit has to be awaited while
    // they live; the result for the audit event comes back the same way.
    ListChange change = [&](std::vector<IntegrationEntry>& list) {
      // Has to be read before placeEntry, after which the id is present in either case. An entry
      // deleted while its editor was open is appended again and audited as
      // "integration.config_save".
      existed = placeOf(list, id).has_value();
      placeEntry(list, entry);
      return true;
    };
    co_await commit(ticket, std::move(change));
  } catch (const std::exception& e) {
    failure = failureText(e, "Failed to save the integration");
  }
  if (!ticket.current()) co_return;
  // Reset on failure too, so Save can be tried again; the editor then stays open with its text.
  state_.saving = false;
  if (failure) {
    state_.error = *failure;
    publish();
    co_return;
  }
  // Another entry may have been opened during the write, and its editor must stay.
  if (state_.editor && textOf(*state_.editor, "id") == id) state_.editor.reset();
  publish();
  auto event = auditEvent(existed ? "integration.config_update" : "integration.config_save", name,
                          "Integration configuration saved from the agent");
  co_await recordAuditEvent(std::move(event));
}

Task<void> IntegrationsPage::toggleEntry(PageTasks::Ticket ticket, std::string id) {
  bool wasEnabled = false;
  std::string name;
  bool changed = false;
  std::optional<std::string> failure;
  try {
    ListChange change = [&](std::vector<IntegrationEntry>& list) {
      const auto place = placeOf(list, id);
      if (!place) return false;
      auto& entry = list[*place];
      const auto enabled = entry.find("enabled");
      // A missing or non-boolean flag counts as off, as it does on the card, so the first toggle
      // stores true. The value flipped is the one in the list at the time of the write, not at the
      // click.
      wasEnabled = enabled != entry.end() && enabled->is_boolean() && enabled->get<bool>();
      entry["enabled"] = !wasEnabled;
      name = textOf(entry, "name");
      return true;
    };
    changed = co_await commit(ticket, std::move(change));
  } catch (const std::exception& e) {
    failure = failureText(e, "Failed to update the integration");
  }
  if (!ticket.current()) co_return;
  if (failure) state_.error = *failure;
  state_.runningId.reset();
  publish();
  if (changed) {
    // wasEnabled holds the state before the change, so true means the integration has just been
    // disabled.
    auto event = wasEnabled ? auditEvent("integration.disable", name, "Integration disabled")
                            : auditEvent("integration.enable", name, "Integration enabled");
    co_await recordAuditEvent(std::move(event));
  }
}

Task<void> IntegrationsPage::deleteEntry(PageTasks::Ticket ticket, std::string id) {
  const bool yes = co_await context_.confirm(deleteQuestion(*entryOf(id)));
  // The list can change while the question is open, so the entry is looked up again before
  // anything is marked as running.
  if (!ticket.current() || !yes || !entryOf(id)) co_return;
  startAction(id, false);
  std::string name;
  bool changed = false;
  std::optional<std::string> failure;
  try {
    ListChange change = [&](std::vector<IntegrationEntry>& list) {
      const auto place = placeOf(list, id);
      if (!place) return false;
      // Taken before the erase, because the audit event still needs the name afterwards.
      name = textOf(list[*place], "name");
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(*place));
      return true;
    };
    changed = co_await commit(ticket, std::move(change));
  } catch (const std::exception& e) {
    failure = failureText(e, "Failed to delete the integration");
  }
  if (!ticket.current()) co_return;
  if (failure) state_.error = *failure;
  // Left open, the editor could save the deleted entry back into the list. After a failed delete
  // it stays.
  if (changed && state_.editor && textOf(*state_.editor, "id") == id) state_.editor.reset();
  state_.runningId.reset();
  publish();
  if (changed) {
    auto event = auditEvent("integration.config_delete", name, "Integration configuration removed");
    co_await recordAuditEvent(std::move(event));
  }
}

// Stores nothing in the configuration, so unlike fetch and sync it needs neither commit nor a
// write turn.
Task<void> IntegrationsPage::testEntry(PageTasks::Ticket ticket, std::string id) {
  IntegrationActionResult result{id, true, {}};
  try {
    json body{{"integrationId", id}};
    const auto response = co_await context_.api().apiPost("/integrations/test", std::move(body));
    if (!ticket.current()) co_return;
    result.text = testResultText(response);
  } catch (const std::exception& e) {
    result.success = false;
    result.text = failureText(e, "Connection test failed");
  }
  // The catch path bypasses the check inside the try, so the ticket is tested again here.
  if (!ticket.current()) co_return;
  state_.result = std::move(result);
  state_.runningId.reset();
  publish();
}

Task<void> IntegrationsPage::fetchEntry(PageTasks::Ticket ticket, std::string id) {
  std::optional<IntegrationActionResult> result;
  try {
    json body{{"integrationId", id}};
    const auto response = co_await context_.api().apiPost("/integrations/sync", std::move(body));
    if (!ticket.current()) co_return;
    const auto outcome = fetchOutcome(response);
    const auto now = nowIso();
    ListChange change = [&](std::vector<IntegrationEntry>& list) {
      const auto place = placeOf(list, id);
      if (!place) return false;
      applyFetch(list[*place], response, now);
      return true;
    };
    // The returned flag is not needed: the server's outcome is shown even if the entry has left
    // the list meanwhile. A failed write throws, and the fetch is then reported as failed.
    co_await commit(ticket, std::move(change));
    result = IntegrationActionResult{id, outcome.success, outcome.text};
  } catch (const std::exception& e) {
    result = IntegrationActionResult{id, false, failureText(e, "Integration sync failed")};
  }
  if (!ticket.current()) co_return;
  state_.result = std::move(result);
  state_.runningId.reset();
  publish();
}

Task<void> IntegrationsPage::syncEntry(PageTasks::Ticket ticket, std::string id) {
  std::optional<std::string> failure;
  std::string name;
  bool changed = false;
  KnowledgeSyncCounts counts;
  try {
    json body{{"integrationId", id}};
    if (organisationId_) body["organisationId"] = *organisationId_;
    const auto response = co_await context_.api().apiPost("/integrations/sync-knowledge", std::move(body));
    if (!ticket.current()) co_return;
    counts = knowledgeSyncCounts(response);
    // Shown before the list is written, since that write may have to wait for its turn; if it
    // fails, its text replaces this one. A single failed record marks the result as unsuccessful:
    // 9 created and 1 failed gives false.
    state_.result = IntegrationActionResult{id, counts.failed == 0, knowledgeSyncText(counts)};
    publish();
    const auto now = nowIso();
    ListChange change = [&](std::vector<IntegrationEntry>& list) {
      const auto place = placeOf(list, id);
      if (!place) return false;
      applyKnowledgeSync(list[*place], counts, now);
      name = textOf(list[*place], "name");
      return true;
    };
    changed = co_await commit(ticket, std::move(change));
  } catch (const std::exception& e) {
    failure = failureText(e, "Sync failed");
  }
  if (!ticket.current()) co_return;
  if (failure) state_.result = IntegrationActionResult{id, false, *failure};
  state_.runningId.reset();
  publish();
  // False when the entry was gone from the list or the write failed; no audit event is sent then.
  if (changed) {
    auto event = auditEvent("integration.knowledge_sync", name, knowledgeSyncAuditSummary(counts));
    co_await recordAuditEvent(std::move(event));
  }
}

void IntegrationsPage::startAction(const std::string& id, bool clearResult) {
  // This mark is what the guards of toggle, remove and runOnEndpoints test, so each action has to
  // reset it when it ends.
  state_.runningId = id;
  state_.error.clear();
  if (clearResult) state_.result.reset();
  publish();
}

// The pointer leads into state_.list and dies when the list is replaced. Coroutines therefore
// carry the id across a wait and look the entry up again.
const IntegrationEntry* IntegrationsPage::entryOf(const std::string& id) const {
  const auto place = placeOf(state_.list, id);
  return place ? &state_.list[*place] : nullptr;
}

std::string IntegrationsPage::nowIso() const {
  return formatIsoUtc(context_.clock().nowMs());
}

// Sends the complete view each time, so a state change stays invisible until this is called.
void IntegrationsPage::publish() {
  context_.publish("page.integrations", integrationsView(state_, context_.locale()));
}

}  // namespace tavrel
