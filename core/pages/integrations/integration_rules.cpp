/*
 * Creates, cleans, stores and describes integration entries, which stay JSON so that members not
 * named here survive an edit. New entries start with blank fields, entryToStore tidies one for
 * saving and placeEntry puts it into the list. applyFetch and applyKnowledgeSync write the outcome
 * of a sync into the entry, where lastSyncedText later finds it. Random source and current time
 * come from the caller, and responses are read leniently: a missing or wrongly typed member falls
 * back to a default.
 */
#include "core/pages/integrations/integration_rules.hpp"

#include <algorithm>
#include <cmath>

#include "core/base/date_time_text.hpp"
#include "core/base/number_text.hpp"
#include "core/base/white_space.hpp"
#include "core/chat/answer/value_text.hpp"
#include "core/chat/stream/epoch_seconds.hpp"

namespace tavrel {
namespace {

// A static list lets endpointsOf return a reference in every case; one to a local would dangle.
const IntegrationEntry& emptyList() {
  static const IntegrationEntry list = IntegrationEntry::array();
  return list;
}

// A number sent as text is not converted; it yields the fallback.
double numberOf(const json& object, std::string_view member, double fallback) {
  const auto* value = firstPresent(object, {member});
  return value && value->is_number() ? value->get<double>() : fallback;
}

// Gives callers a list they can loop over without checks: a missing or non-list `results` reads as
// empty.
const json& resultsOf(const json& response) {
  static const json none = json::array();
  const auto* results = firstPresent(response, {"results"});
  return results && results->is_array() ? *results : none;
}

}  // namespace

bool isSecretField(std::string_view field) {
  return std::find(kSecretFields.begin(), kSecretFields.end(), field) != kSecretFields.end();
}

// A type that is not in the table gets "client_credentials".
std::string_view defaultGrantOf(std::string_view type) {
  for (const auto& known : kIntegrationTypes)
    if (known.type == type) return known.defaultGrant;
  return "client_credentials";
}

std::string shortRandomId(std::mt19937_64& random) {
  static constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Both bounds are inclusive, hence size() - 1: with 36 digits the index runs from 0 to 35. Eight
  // digits allow about 2.8 trillion ids.
  std::uniform_int_distribution<std::size_t> pick(0, kDigits.size() - 1);
  std::string id;
  for (int i = 0; i < 8; ++i) id += kDigits[pick(random)];
  return id;
}

// Label and address start empty, so an endpoint the user never fills in is dropped again by
// entryToStore.
IntegrationEntry newEndpoint(std::mt19937_64& random) {
  return {{"id", shortRandomId(random)}, {"label", ""}, {"dataUrl", ""}, {"dataType", ""}, {"method", "POST"},
          {"responsePath", "data"}};
}

IntegrationEntry newIntegration(std::mt19937_64& random) {
  IntegrationEntry entry{{"id", shortRandomId(random)},
                         {"name", ""},
                         {"type", "custom"},
                         {"grantType", std::string(defaultGrantOf("custom"))},
                         {"tokenUrl", ""},
                         {"clientId", ""},
                         {"clientSecret", ""},
                         {"apiKey", ""},
                         {"username", ""},
                         {"password", ""},
                         {"scope", ""}};
  entry["endpoints"] = IntegrationEntry::array({newEndpoint(random)});
  entry["enabled"] = true;
  entry["ai_feed_enabled"] = true;
  entry["push_to_knowledge"] = true;
  entry["ai_objective"] = "";
  entry["ai_instruction"] = "";
  return entry;
}

// Missing, null and non-text members all read as "", so a caller cannot tell them from an empty
// text.
std::string textOf(const IntegrationEntry& entry, std::string_view member) {
  if (!entry.is_object()) return "";
  const auto it = entry.find(member);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The reference points into `entry`: it is valid only while the entry lives and its endpoint list
// is not replaced.
const IntegrationEntry& endpointsOf(const IntegrationEntry& entry) {
  if (!entry.is_object()) return emptyList();
  const auto it = entry.find("endpoints");
  return it != entry.end() && it->is_array() ? *it : emptyList();
}

// Works on its own copy, so the caller's entry keeps its half-filled endpoints. One is kept when
// its label or its address is not blank: an empty label with "/orders" stays, two blanks go. The
// method does not count, since newEndpoint presets it.
IntegrationEntry entryToStore(IntegrationEntry copy) {
  copy["name"] = std::string(trimWhiteSpace(textOf(copy, "name")));
  auto endpoints = IntegrationEntry::array();
  for (const auto& endpoint : endpointsOf(copy))
    if (!isBlank(textOf(endpoint, "label")) || !isBlank(textOf(endpoint, "dataUrl")))
      endpoints.push_back(endpoint);
  // Replaced only after the loop, which still reads the old list by reference.
  copy["endpoints"] = std::move(endpoints);
  return copy;
}

// Returns the first match. An entry without an id reads as "", so it matches the first entry that
// has none either.
std::optional<std::size_t> placeOf(const std::vector<IntegrationEntry>& list, const std::string& id) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (textOf(list[i], "id") == id) return i;
  return std::nullopt;
}

// An entry with a known id is replaced where it stands, so editing does not move it; a new one
// goes to the end.
void placeEntry(std::vector<IntegrationEntry>& list, IntegrationEntry entry) {
  if (const auto place = placeOf(list, textOf(entry, "id")))
    list[*place] = std::move(entry);
  else
    list.push_back(std::move(entry));
}

// Only a missing list is added. A member of another kind is left alone, and endpointsOf reads it
// as empty.
std::vector<IntegrationEntry> withEndpointLists(std::vector<IntegrationEntry> list) {
  for (auto& entry : list)
    if (entry.is_object() && !entry.contains("endpoints")) entry["endpoints"] = IntegrationEntry::array();
  return list;
}

json auditEvent(std::string_view action, const std::string& resource, std::string summary) {
  return {
      {"action", action}, {"resource", resource}, {"summary", std::move(summary)}, {"status", "completed"}};
}

std::string deleteQuestion(const IntegrationEntry& entry) {
  return "Delete \"" + textOf(entry, "name") + "\"? This removes its configuration from your workspace.";
}

std::string endpointCountText(std::size_t count) {
  if (count == 0) return "No endpoints";
  // 0 has already returned, so 1 is the only count without the "s".
  return std::to_string(count) + " endpoint" + (count > 1 ? "s" : "");
}

// A knowledge sync time takes precedence over a fetch time, even when the fetch was later.
std::string lastSyncedText(const IntegrationEntry& entry, std::string_view locale) {
  auto stored = textOf(entry, "lastKbSyncAt");
  if (stored.empty()) stored = textOf(entry, "lastSyncAt");
  if (stored.empty()) return "never";
  const auto seconds = toEpochSeconds(json(stored));
  // A text that yields no usable time is shown as stored, so the user still sees something.
  if (seconds == 0 || !std::isfinite(seconds)) return stored;
  // Rounded, not cut off, because seconds times 1000 can land just below the whole millisecond.
  return localeDateTimeText(static_cast<std::int64_t>(std::llround(seconds * 1000)), locale);
}

std::string endpointChipText(const IntegrationEntry& endpoint) {
  auto name = textOf(endpoint, "label");
  if (name.empty()) name = textOf(endpoint, "dataUrl");
  if (name.empty()) name = "endpoint";
  // The method is always appended, as in "Orders · GET"; the name falls back from label to address
  // to the word "endpoint".
  return name + " · " + textOf(endpoint, "method");
}

// Takes success as given and looks at no `ok` flag, so it fits only a response to a test that
// passed. Endpoint Orders with 5 rows in 120 ms reads "Connection verified — Orders: 5 sample
// rows, 120ms".
std::string testResultText(const json& response) {
  const auto& results = resultsOf(response);
  if (results.empty()) return "Connection verified.";
  std::string text = "Connection verified — ";
  bool first = true;
  for (const auto& result : results) {
    if (!first) text += " · ";
    first = false;
    text += firstNonEmptyText(result, {"endpoint"}) + ": " + firstNonEmptyText(result, {"rows"}) +
            " sample rows, " + firstNonEmptyText(result, {"elapsedMs"}) + "ms";
  }
  return text;
}

// Records of failed endpoints count too. Results with 10 stored and ok, and 2 stored and not ok
// with the error "timeout", read "Fetched and stored 12 record(s); 1 endpoint(s) failed: timeout".
// Without results it is a success with 0 records.
FetchOutcome fetchOutcome(const json& response) {
  double stored = 0;
  std::vector<std::string> errors;
  for (const auto& result : resultsOf(response)) {
    stored += numberOf(result, "stored", 0);
    const auto* ok = firstPresent(result, {"ok"});
    // Only a real JSON true counts as success; a missing `ok` or the text "true" is a failure.
    if (!(ok && ok->is_boolean() && ok->get<bool>())) errors.push_back(firstNonEmptyText(result, {"error"}));
  }
  FetchOutcome outcome{errors.empty(), "Fetched and stored " + plainNumberText(stored) + " record(s)"};
  if (errors.empty()) {
    outcome.text += ".";
  } else {
    outcome.text += "; " + std::to_string(errors.size()) + " endpoint(s) failed: ";
    for (std::size_t i = 0; i < errors.size(); ++i) outcome.text += (i ? "; " : "") + errors[i];
  }
  return outcome;
}

// Writes a fetch response into the entry itself and into each endpoint that has a result. The
// entry counts as failed as soon as one result did; an empty result list counts as success.
void applyFetch(IntegrationEntry& entry, const json& response, const std::string& nowIso) {
  const auto* syncedAt = firstPresent(response, {"syncedAt"});
  const auto& results = resultsOf(response);
  bool anyFailed = false;
  const auto okOf = [](const json& result) {
    const auto* ok = firstPresent(result, {"ok"});
    return ok && ok->is_boolean() && ok->get<bool>();
  };
  for (const auto& result : results) anyFailed = anyFailed || !okOf(result);
  entry["lastSyncAt"] = syncedAt ? IntegrationEntry(*syncedAt) : IntegrationEntry(nowIso);
  entry["lastSyncStatus"] = anyFailed ? "error" : "success";
  if (!entry["endpoints"].is_array()) return;
  for (auto& endpoint : entry["endpoints"]) {
    const auto id = textOf(endpoint, "id");
    // Paired by id, not by position, so results may come in another order or cover only some
    // endpoints.
    const auto result = std::find_if(results.begin(), results.end(), [&](const json& candidate) {
      const auto* endpointId = firstPresent(candidate, {"endpointId"});
      return endpointId && endpointId->is_string() && endpointId->get<std::string>() == id;
    });
    // An endpoint without a result keeps its earlier state. The record check matters because
    // textOf gives "" for a non-record, which a result with an empty endpointId would match.
    if (result == results.end() || !endpoint.is_object()) continue;
    // Unlike the entry, an endpoint does not fall back to the current time: its old time is
    // removed, so it cannot stand beside the new status.
    if (syncedAt)
      endpoint["lastSyncAt"] = *syncedAt;
    else
      endpoint.erase("lastSyncAt");
    const bool ok = okOf(*result);
    endpoint["lastSyncStatus"] = ok ? "success" : "error";
    // The message follows `error` while the status follows `ok`: a failed result without an error
    // text still reads "Stored 0 records" when it stored none.
    const auto* error = firstPresent(*result, {"error"});
    endpoint["lastSyncMessage"] =
        error ? valueText(*error) : "Stored " + plainNumberText(numberOf(*result, "stored", 0)) + " records";
  }
}

KnowledgeSyncCounts knowledgeSyncCounts(const json& response) {
  KnowledgeSyncCounts counts{numberOf(response, "created", 0), numberOf(response, "failed", 0), 0};
  // Set last, because its fallback needs the other two: 7 created and 2 failed without a total
  // give 9. A total that was sent is taken as it is.
  counts.total = numberOf(response, "total", counts.created + counts.failed);
  return counts;
}

// 7 created, 2 failed and 9 in total read "Synced 7/9 records to the knowledge base, 2 failed.";
// without failures that last part is left out.
std::string knowledgeSyncText(const KnowledgeSyncCounts& counts) {
  auto text = "Synced " + plainNumberText(counts.created) + "/" + plainNumberText(counts.total) +
              " records to the knowledge base";
  if (counts.failed != 0) text += ", " + plainNumberText(counts.failed) + " failed";
  return text + ".";
}

// Names the failures even when there are none, as in "Synced 9/9 records to knowledge; 0 failed".
std::string knowledgeSyncAuditSummary(const KnowledgeSyncCounts& counts) {
  return "Synced " + plainNumberText(counts.created) + "/" + plainNumberText(counts.total) +
         " records to knowledge; " + plainNumberText(counts.failed) + " failed";
}

// One failed record is enough for the status "error". The time is set either way, so it marks the
// last attempt, not the last success.
void applyKnowledgeSync(IntegrationEntry& entry, const KnowledgeSyncCounts& counts,
                        const std::string& nowIso) {
  const bool failed = counts.failed != 0;
  entry["lastKbSyncAt"] = nowIso;
  entry["lastKbSyncStatus"] = failed ? "error" : "success";
  if (failed)
    entry["lastKbSyncMessage"] =
        plainNumberText(counts.failed) + " of " + plainNumberText(counts.total) + " failed";
  else
    entry.erase("lastKbSyncMessage");
}

}  // namespace tavrel
