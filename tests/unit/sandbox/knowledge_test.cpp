/*
 * Exercises the knowledge endpoint, whose uploads, listings and deletions all go through one POST
 * path and are told apart by an `action` field. Tests sign in, look up the caller's dataset id and
 * send it along with each action, so that ownership can be checked by swapping the token. The last
 * test turns to the sandbox's rate-limit control instead and watches its effect on document
 * creation under /v1.
 */
#include "tests/unit/sandbox/sandbox_fixture.hpp"

namespace tavrel::test {
namespace {

class KnowledgeTest : public SandboxTest {
 protected:
  // An empty token leaves the header out altogether, which is how the table below produces its
  // unauthenticated request.
  static HttpReply knowledge(const std::string& jwt, const json& body) {
    Headers headers{{"Content-Type", "application/json"}};
    if (!jwt.empty()) headers.emplace_back("X-Appwrite-JWT", jwt);
    return call("POST", "/api/agent/knowledge", std::move(headers), body.dump());
  }
  // The dataset id of the caller's first knowledge settings document.
  static std::string datasetOf(const std::string& jwt) {
    // The id comes from the first settings document visible to this token; without documents, or
    // without the field, the result is an empty string, so callers should check it before use.
    const auto reply = appwrite("GET", documentsPath("llm_user_settings"), {{"X-Appwrite-JWT", jwt}});
    const auto documents = reply.json().value("documents", json::array());
    return documents.empty() ? "" : documents[0].value("datasetId", "");
  }
};

TEST_F(KnowledgeTest, TheDemoDatasetTakesListsAndDeletesDocuments) {
  const auto jwt = jwtOf(signInDemo());
  const auto dataset = datasetOf(jwt);
  ASSERT_FALSE(dataset.empty());

  // The size expected below is that of the decoded content: eight Base64 characters with one
  // padding sign stand for 2 × 3 − 1 = 5 bytes.
  auto reply = knowledge(jwt, {{"action", "uploadDocument"},
                               {"datasetId", dataset},
                               {"fileName", "notes.txt"},
                               {"mimeType", "text/plain"},
                               {"base64", "aGVsbG8="}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const auto document = reply.json()["document"];
  EXPECT_EQ(document["name"], "notes.txt");
  EXPECT_EQ(document["size"], 5);
  EXPECT_EQ(document["mime_type"], "text/plain");
  EXPECT_EQ(document["indexing_status"], "completed");
  const auto id = document["id"].get<std::string>();

  // The page is capped at two while the dataset holds at least three documents, so the listing
  // must be full and `has_more` true. The new document has to come first to be certain of a place
  // in it.
  reply = knowledge(jwt, {{"action", "listDocuments"}, {"datasetId", dataset}, {"maxDocuments", 2}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const auto listed = reply.json();
  ASSERT_EQ(listed["data"].size(), 2u);
  EXPECT_EQ(listed["data"][0]["id"], id);  // newest first
  EXPECT_GE(listed["total"], 3);           // and the two of the demo seed
  EXPECT_EQ(listed["has_more"], true);

  reply = knowledge(jwt, {{"action", "deleteDocument"}, {"datasetId", dataset}, {"documentId", id}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  // Repeating the deletion must give 404, which shows that the first one really removed the
  // document.
  reply = knowledge(jwt, {{"action", "deleteDocument"}, {"datasetId", dataset}, {"documentId", id}});
  EXPECT_EQ(reply.status, 404) << reply.body;
}

TEST_F(KnowledgeTest, OnlyTheCallersOwnDatasetsAnswerAndBadBodiesAreRefused) {
  const auto demo = jwtOf(signInDemo());
  const auto dataset = datasetOf(demo);
  const auto other = jwtOf(signIn(createUser("a-long-password"), "a-long-password"));
  struct Case {
    const char* name;
    std::string jwt;
    json body;
    long wantStatus;
  };
  // Each row breaks one thing. A dataset owned by someone else gets the same 404 as a missing
  // dataset id, whereas a malformed upload or an unknown action gets 400. The upload rows use the
  // demo user's own dataset, so ownership cannot be the cause of their refusal.
  for (const auto& [name, jwt, body, wantStatus] : std::initializer_list<Case>{
           {"no token", "", {{"action", "listDocuments"}, {"datasetId", dataset}}, 401},
           {"another user's dataset", other, {{"action", "listDocuments"}, {"datasetId", dataset}}, 404},
           {"no dataset", demo, {{"action", "listDocuments"}}, 404},
           {"unknown action", demo, {{"action", "dropAll"}, {"datasetId", dataset}}, 400},
           {"no file name",
            demo,
            {{"action", "uploadDocument"}, {"datasetId", dataset}, {"base64", "aGk="}},
            400},
           {"not Base64",
            demo,
            {{"action", "uploadDocument"}, {"datasetId", dataset}, {"fileName", "a.txt"}, {"base64", "%%"}},
            400},
           {"name of the wrong type",
            demo,
            {{"action", "uploadDocument"}, {"datasetId", dataset}, {"fileName", 7}, {"base64", "aGk="}},
            400},
       }) {
    // Only the status is compared; the row's name identifies the failing case.
    EXPECT_EQ(knowledge(jwt, body).status, wantStatus) << name;
  }
}

TEST_F(KnowledgeTest, TheRateLimitRefusesWritesAfterTheAllowedOnes) {
  const auto jwt = jwtOf(signInDemo());
  const auto organisation = organisationOf(jwt);
  // The limit lets one write to this collection through and then refuses two. Signing in and
  // finding the organisation happen beforehand, so the four creations below are the writes being
  // counted.
  const auto limit = call("POST", "/__sandbox/rate-limit", {{"Content-Type", "application/json"}},
                          json{{"collection", "integration_data"}, {"after", 1}, {"refused", 2}}.dump());
  ASSERT_EQ(limit.status, 200) << limit.body;
  std::vector<long> statuses;
  for (int i = 0; i < 4; ++i)
    statuses.push_back(appwrite("POST", documentsPath("integration_data"), {{"X-Appwrite-JWT", jwt}},
                                {{"documentId", "unique()"},
                                 {"data", {{"organisation_id", organisation}, {"integration_id", "i"}}}})
                           .status);
  // The fourth write succeeds again because the two refusals are used up: one allowed, two
  // refused, then back to normal.
  EXPECT_EQ(statuses, (std::vector<long>{201, 429, 429, 201}));

  // Without `after` the refusal starts with the very next write, and the single creation below
  // consumes it.
  call("POST", "/__sandbox/rate-limit", {{"Content-Type", "application/json"}},
       json{{"collection", "integration_data"}, {"refused", 1}}.dump());
  const auto refused = appwrite(
      "POST", documentsPath("integration_data"), {{"X-Appwrite-JWT", jwt}},
      {{"documentId", "unique()"}, {"data", {{"organisation_id", organisation}, {"integration_id", "i"}}}});
  // The whole body is compared, so a changed message, type or version field would fail here as
  // well as a changed code.
  EXPECT_EQ(refused.json(),
            (json{{"message",
                   "Rate limit for the current endpoint has been exceeded. Please try again after "
                   "some time."},
                  {"code", 429},
                  {"type", "general_rate_limit_exceeded"},
                  {"version", "1.5.7"}}));
  // A body lacking both the collection and the number of refusals is rejected rather than filled
  // in with defaults.
  EXPECT_EQ(
      call("POST", "/__sandbox/rate-limit", {{"Content-Type", "application/json"}}, "{\"after\": 1}").status,
      400);
}

}  // namespace
}  // namespace tavrel::test
