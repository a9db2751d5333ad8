#pragma once
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/integrations_config.hpp"

namespace tavrel {

struct IntegrationType {
  std::string_view type;
  std::string_view label;
  std::string_view defaultGrant;
};

// In the order of the type choice.
inline constexpr std::array<IntegrationType, 4> kIntegrationTypes{{
    {"sage", "Sage (Accounting / ERP)", "password"},
    {"sap", "SAP", "client_credentials"},
    {"google_sheets", "Google Sheets", "client_credentials"},
    {"custom", "Custom REST API", "client_credentials"},
}};

// The fields that hold credentials: kept out of logs and of every text but their masked fields.
inline constexpr std::array<std::string_view, 3> kSecretFields{"clientSecret", "password", "apiKey"};
bool isSecretField(std::string_view field);

// The grant a type starts with; "client_credentials" for a type not in the table.
std::string_view defaultGrantOf(std::string_view type);

// 8 random base-36 characters.
std::string shortRandomId(std::mt19937_64& random);
IntegrationEntry newEndpoint(std::mt19937_64& random);
IntegrationEntry newIntegration(std::mt19937_64& random);

// The entry Save stores: the name trimmed, only the endpoints with a label or data URL that is
// not blank; every other field as typed.
IntegrationEntry entryToStore(IntegrationEntry copy);
// The entry's text member, or "" when it is absent or not a text.
std::string textOf(const IntegrationEntry& entry, std::string_view member);
// Its endpoints (an empty list when there are none or the member is not a list).
const IntegrationEntry& endpointsOf(const IntegrationEntry& entry);
// Whether an entry with `id` is in the list; its place when it is.
std::optional<std::size_t> placeOf(const std::vector<IntegrationEntry>& list, const std::string& id);
// The entry put in the place of the stored one with its id, else appended.
void placeEntry(std::vector<IntegrationEntry>& list, IntegrationEntry entry);
// Every entry gets an endpoint list when it has none.
std::vector<IntegrationEntry> withEndpointLists(std::vector<IntegrationEntry> list);

// The audit event of a change (the body of POST /agent/audit).
json auditEvent(std::string_view action, const std::string& resource, std::string summary);

// "Delete "…"? This removes its configuration from your workspace."
std::string deleteQuestion(const IntegrationEntry& entry);

// Parts of the line under a card's name: "No endpoints", "1 endpoint", "2 endpoints"; the time
// of the last knowledge synchronisation, else of the last data synchronisation, in the locale's
// date and time form ("never" without one; a text that is not a time as stored).
std::string endpointCountText(std::size_t count);
std::string lastSyncedText(const IntegrationEntry& entry, std::string_view locale);
// A chip of an endpoint: its label, else its data URL, else "endpoint", then " · " and its method.
std::string endpointChipText(const IntegrationEntry& endpoint);

// The result line of a test.
std::string testResultText(const json& response);

// What a fetch answered: the entry's new sync fields and the result line.
struct FetchOutcome {
  bool success = true;
  std::string text;
};
FetchOutcome fetchOutcome(const json& response);
// The integration's and its endpoints' sync fields after the fetch; `nowIso` stands in for a
// missing `syncedAt` on the integration.
void applyFetch(IntegrationEntry& entry, const json& response, const std::string& nowIso);

// The counts of a knowledge synchronisation: missing `created` or `failed` count as 0, a
// missing `total` as created plus failed.
struct KnowledgeSyncCounts {
  double created = 0;
  double failed = 0;
  double total = 0;
};
KnowledgeSyncCounts knowledgeSyncCounts(const json& response);
std::string knowledgeSyncText(const KnowledgeSyncCounts& counts);
std::string knowledgeSyncAuditSummary(const KnowledgeSyncCounts& counts);
void applyKnowledgeSync(IntegrationEntry& entry, const KnowledgeSyncCounts& counts,
                        const std::string& nowIso);

}  // namespace tavrel
