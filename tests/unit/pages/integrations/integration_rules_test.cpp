/*
 * Checks the rules behind an integration entry, a JSON object with a nested endpoints array: how a
 * fresh one is filled, how it is cleaned for storing, how sync answers are written into it and
 * which texts describe it. fetchOutcome and knowledgeSyncCounts read a server answer; applyFetch
 * and applyKnowledgeSync then put the result into the entry. The current time is passed in as a
 * string, so the expected values stay fixed. Each test builds its own entries, so the tests can
 * run in any order.
 */
#include "core/pages/integrations/integration_rules.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(IntegrationRules, NewIntegrationHasItsDefaults) {
  // The fixed seed makes a failure repeatable; the checks below test only the form of the ids, not
  // their exact value.
  std::mt19937_64 random(7);
  const auto entry = newIntegration(random);
  EXPECT_EQ(textOf(entry, "id").size(), 8u);
  EXPECT_EQ(textOf(entry, "id").find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
  EXPECT_EQ(entry["type"], "custom");
  EXPECT_EQ(entry["grantType"], "client_credentials");
  // Text fields must be present and empty, not missing or null: entry is const, and a const JSON
  // lookup may not add a missing key.
  for (const auto* field : {"tokenUrl", "clientId", "clientSecret", "apiKey", "username", "password", "scope",
                            "name", "ai_objective", "ai_instruction"})
    EXPECT_EQ(entry[field], "") << field;
  for (const auto* flag : {"enabled", "ai_feed_enabled", "push_to_knowledge"})
    EXPECT_EQ(entry[flag], true) << flag;
  // ASSERT ends the test here if the count is wrong, so the index 0 below cannot reach into an
  // empty array.
  ASSERT_EQ(endpointsOf(entry).size(), 1u);
  const auto& endpoint = endpointsOf(entry)[0];
  EXPECT_EQ(endpoint["method"], "POST");
  EXPECT_EQ(endpoint["responsePath"], "data");
  EXPECT_FALSE(endpoint.contains("headers"));
  // The endpoint needs an id of its own, because sync results are matched to endpoints by id.
  EXPECT_NE(textOf(endpoint, "id"), textOf(entry, "id"));
}

TEST(IntegrationRules, TheStoredEntryKeepsOnlyEndpointsWithALabelOrAddress) {
  IntegrationEntry copy{{"id", "a"}, {"name", "  Sage  "}, {"clientSecret", " s "}};
  // e1 holds only white space in both fields, so it counts as blank and is dropped. e2 survives by
  // its address alone and e3 by its label alone, although e3 has no dataUrl key at all.
  copy["endpoints"] = IntegrationEntry::array({{{"id", "e1"}, {"label", " "}, {"dataUrl", "\t"}},
                                               {{"id", "e2"}, {"label", ""}, {"dataUrl", "https://x/y"}},
                                               {{"id", "e3"}, {"label", "Orders"}}});
  const auto stored = entryToStore(copy);
  // The name loses its outer spaces, but a space may be a real part of a secret, so trimming there
  // would change the credential.
  EXPECT_EQ(stored["name"], "Sage");
  EXPECT_EQ(stored["clientSecret"], " s ");  // other fields as typed
  ASSERT_EQ(stored["endpoints"].size(), 2u);
  EXPECT_EQ(stored["endpoints"][0]["id"], "e2");
  EXPECT_EQ(stored["endpoints"][1]["id"], "e3");
}

TEST(IntegrationRules, ASyncAnswerWithAFailedEndpoint) {
  IntegrationEntry entry{{"id", "a"}};
  // e3 has no counterpart in the answer below, which shows that results are matched by endpointId
  // and that the rest are left alone.
  entry["endpoints"] =
      IntegrationEntry::array({{{"id", "e1"}}, {{"id", "e2"}}, {{"id", "e3"}, {"lastSyncMessage", "old"}}});
  const json response{
      {"syncedAt", "2026-10-01T10:00:00.000Z"},
      {"results", json::array({{{"endpointId", "e1"}, {"ok", true}, {"stored", 12}},
                               {{"endpointId", "e2"}, {"ok", false}, {"error", "HTTP 503"}}})}};
  // One failed endpoint is enough to make success false, yet the 12 records stored for e1 are
  // still counted. The error of the failed endpoint follows the colon.
  const auto outcome = fetchOutcome(response);
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(outcome.text, "Fetched and stored 12 record(s); 1 endpoint(s) failed: HTTP 503");
  // The last argument is only a fallback time: the answer has its own syncedAt of 10:00, so 11:00
  // is not used.
  applyFetch(entry, response, "2026-10-01T11:00:00.000Z");
  EXPECT_EQ(entry["lastSyncAt"], "2026-10-01T10:00:00.000Z");
  // The entry as a whole takes the error status from e2, while each endpoint with a result keeps
  // its own: success for e1, error for e2.
  EXPECT_EQ(entry["lastSyncStatus"], "error");
  EXPECT_EQ(entry["endpoints"][0]["lastSyncMessage"], "Stored 12 records");
  EXPECT_EQ(entry["endpoints"][0]["lastSyncStatus"], "success");
  EXPECT_EQ(entry["endpoints"][1]["lastSyncMessage"], "HTTP 503");
  EXPECT_EQ(entry["endpoints"][1]["lastSyncStatus"], "error");
  EXPECT_EQ(entry["endpoints"][2]["lastSyncMessage"], "old");  // no result: kept
  EXPECT_FALSE(entry["endpoints"][2].contains("lastSyncAt"));
}

TEST(IntegrationRules, ASyncAnswerWithoutTimeOrFailures) {
  IntegrationEntry entry{{"id", "a"}};
  entry["endpoints"] = IntegrationEntry::array({{{"id", "e1"}, {"lastSyncAt", "before"}}});
  const json response{{"results", json::array({{{"endpointId", "e1"}, {"ok", true}, {"stored", 3}}})}};
  EXPECT_EQ(fetchOutcome(response).text, "Fetched and stored 3 record(s).");
  EXPECT_TRUE(fetchOutcome(response).success);
  // The answer has no syncedAt, so the entry takes the fallback time. The endpoint does not: its
  // earlier "before" is removed instead of being kept or replaced.
  applyFetch(entry, response, "2026-10-01T11:00:00.000Z");
  EXPECT_EQ(entry["lastSyncAt"], "2026-10-01T11:00:00.000Z");
  EXPECT_EQ(entry["lastSyncStatus"], "success");
  EXPECT_FALSE(entry["endpoints"][0].contains("lastSyncAt"));  // absent when the answer has none
}

TEST(IntegrationRules, KnowledgeSyncTexts) {
  struct Case {
    json response;
    std::string text, audit;
  };
  // Without a total, created plus failed is used: 5 + 0 gives 5/5. A given total wins, so 3
  // created and 2 failed out of 6 reads 3/6, not 3/5. The shown text mentions failures only when
  // there are some; the audit text gives the number even when it is 0.
  for (const auto& [response, text, audit] : std::initializer_list<Case>{
           {{{"created", 5}, {"failed", 0}},
            "Synced 5/5 records to the knowledge base.",
            "Synced 5/5 records to knowledge; 0 failed"},
           {{{"created", 3}, {"failed", 2}, {"total", 6}},
            "Synced 3/6 records to the knowledge base, 2 failed.",
            "Synced 3/6 records to knowledge; 2 failed"},
           {json::object(), "Synced 0/0 records to the knowledge base.",
            "Synced 0/0 records to knowledge; 0 failed"},
       }) {
    const auto counts = knowledgeSyncCounts(response);
    EXPECT_EQ(knowledgeSyncText(counts), text) << response;
    EXPECT_EQ(knowledgeSyncAuditSummary(counts), audit) << response;
  }
  // The entry starts with the message of an earlier failure. A success has to erase that key, or
  // the old failure would stand beside the new status.
  IntegrationEntry entry{{"lastKbSyncMessage", "1 of 2 failed"}};
  applyKnowledgeSync(entry, knowledgeSyncCounts({{"created", 5}}), "T");
  EXPECT_EQ(entry["lastKbSyncStatus"], "success");
  EXPECT_FALSE(entry.contains("lastKbSyncMessage"));
  // No total is given, so it is 1 + 2 = 3, hence "2 of 3 failed".
  applyKnowledgeSync(entry, knowledgeSyncCounts({{"created", 1}, {"failed", 2}}), "T");
  EXPECT_EQ(entry["lastKbSyncStatus"], "error");
  EXPECT_EQ(entry["lastKbSyncMessage"], "2 of 3 failed");
}

TEST(IntegrationRules, TestResultTexts) {
  // An empty result list and a missing one read the same, with no dash and no details.
  EXPECT_EQ(testResultText(json{{"results", json::array()}}), "Connection verified.");
  EXPECT_EQ(testResultText(json::object()), "Connection verified.");
  // An endpoint with 0 rows is still listed, since it did answer.
  EXPECT_EQ(testResultText(
                json{{"results", json::array({{{"endpoint", "Orders"}, {"rows", 5}, {"elapsedMs", 40}},
                                              {{"endpoint", "Items"}, {"rows", 0}, {"elapsedMs", 7}}})}}),
            "Connection verified — Orders: 5 sample rows, 40ms · Items: 0 sample rows, 7ms");
}

TEST(IntegrationRules, CardTexts) {
  EXPECT_EQ(endpointCountText(0), "No endpoints");
  EXPECT_EQ(endpointCountText(1), "1 endpoint");
  EXPECT_EQ(endpointCountText(2), "2 endpoints");
  // No time at all reads "never", while a text that is not a time is shown as it stands.
  EXPECT_EQ(lastSyncedText(IntegrationEntry::object(), "en-US"), "never");
  EXPECT_EQ(lastSyncedText(IntegrationEntry{{"lastSyncAt", "yesterday"}}, "en-US"), "yesterday");
  // The knowledge synchronisation comes first.
  EXPECT_EQ(lastSyncedText(IntegrationEntry{{"lastSyncAt", "a"}, {"lastKbSyncAt", "b"}}, "en-US"), "b");
  const auto shown = lastSyncedText(IntegrationEntry{{"lastSyncAt", "2026-03-04T10:20:00.000Z"}}, "en-US");
  // Only the date is looked for, which leaves the clock part free. 10:20 UTC is still 4 March in
  // zones from 10 hours behind to 13 hours ahead.
  EXPECT_NE(shown.find("3/4/26"), std::string::npos) << shown;
  // The chip takes the label first, then the address, then the plain word "endpoint".
  EXPECT_EQ(endpointChipText(IntegrationEntry{{"label", "Orders"}, {"dataUrl", "u"}, {"method", "GET"}}),
            "Orders · GET");
  EXPECT_EQ(endpointChipText(IntegrationEntry{{"dataUrl", "https://x"}, {"method", "POST"}}),
            "https://x · POST");
  EXPECT_EQ(endpointChipText(IntegrationEntry{{"method", "POST"}}), "endpoint · POST");
  EXPECT_EQ(deleteQuestion(IntegrationEntry{{"name", "Sage"}}),
            "Delete \"Sage\"? This removes its configuration from your workspace.");
}

TEST(IntegrationRules, SavingKeepsThePlaceOrAppends) {
  std::vector<IntegrationEntry> list{{{"id", "a"}, {"name", "A"}}, {{"id", "b"}, {"name", "B"}}};
  // Entries are matched by id: "a" exists and is replaced at index 0, while "c" is new and goes to
  // the end at index 2.
  placeEntry(list, {{"id", "a"}, {"name", "A2"}});
  placeEntry(list, {{"id", "c"}, {"name", "C"}});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["name"], "A2");
  EXPECT_EQ(list[2]["name"], "C");
}

}  // namespace
}  // namespace tavrel
