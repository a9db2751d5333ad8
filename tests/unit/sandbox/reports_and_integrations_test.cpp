/*
 * Checks that reports and integrations answer to their owner and turn others away. Each test signs
 * in the seeded demo user and a newly created one, then sends the same kinds of request with
 * either token or with none. Refusals are mixed with successful calls, so the order shows that a
 * refused request left the data in place.
 */
#include "tests/unit/sandbox/sandbox_fixture.hpp"

namespace tavrel::test {
namespace {

class ReportsAndIntegrationsTest : public SandboxTest {
 protected:
  // A null body is sent as an empty string, not as an absent one, and an empty token drops the JWT
  // header so that the request is unauthenticated.
  static HttpReply api(const std::string& method, const std::string& path, const std::string& jwt,
                       const json& body = nullptr) {
    Headers headers{{"Content-Type", "application/json"}};
    if (!jwt.empty()) headers.emplace_back("X-Appwrite-JWT", jwt);
    return call(method, path, std::move(headers), body.is_null() ? "" : body.dump());
  }
};

TEST_F(ReportsAndIntegrationsTest, AReportIsListedAndDeletedByItsOwnerOnly) {
  const auto demo = jwtOf(signInDemo());
  const auto demoId = userIdOf(demo);
  const auto organisation = organisationOf(demo);
  const auto other = jwtOf(signIn(createUser("a-long-password"), "a-long-password"));
  const auto otherId = userIdOf(other);

  auto reply =
      api("GET", "/api/reports?userId=" + demoId + "&organisationId=" + organisation + "&limit=100", demo);
  ASSERT_EQ(reply.status, 200) << reply.body;
  const auto documents = reply.json()["documents"];
  // Guards the index below: `id` is taken from the first report of the demo user and serves both
  // the refused and the successful deletions.
  ASSERT_GE(documents.size(), 2u);
  const auto id = documents[0]["$id"].get<std::string>();

  struct Case {
    const char* name;
    std::string method, path, jwt;
    long wantStatus;
  };
  // Asking for another user's list, or for an organisation the caller is not in, gives 403.
  // Deleting another user's report gives 404, the same as for an id that does not exist. These
  // rows must run before the real deletion, while the report is still there.
  for (const auto& [name, method, path, jwt, wantStatus] : std::initializer_list<Case>{
           {"no token", "GET", "/api/reports?userId=" + demoId, "", 401},
           {"another user's list", "GET", "/api/reports?userId=" + demoId, other, 403},
           {"another organisation", "GET",
            "/api/reports?userId=" + otherId + "&organisationId=" + organisation, other, 403},
           {"a bad limit", "GET", "/api/reports?userId=" + demoId + "&limit=x", demo, 400},
           {"another user's report", "DELETE", "/api/reports/" + id, other, 404},
           {"an unknown report", "DELETE", "/api/reports/nope", demo, 404},
       })
    EXPECT_EQ(api(method, path, jwt).status, wantStatus) << name;

  // The new user's own list is permitted and empty, which separates having no reports from being
  // refused.
  reply = api("GET", "/api/reports?userId=" + otherId, other);
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_TRUE(reply.json()["documents"].empty());
  // The owner's 200 also proves that the other user's DELETE in the table removed nothing; the
  // repeat then finds no report.
  EXPECT_EQ(api("DELETE", "/api/reports/" + id, demo).status, 200);
  EXPECT_EQ(api("DELETE", "/api/reports/" + id, demo).status, 404);
}

TEST_F(ReportsAndIntegrationsTest, IntegrationsAreTheCallersOwn) {
  const auto demo = jwtOf(signInDemo());
  const auto other = jwtOf(signIn(createUser("a-long-password"), "a-long-password"));
  // The demo seed's integration, with one endpoint of 12 records.
  auto reply = api("POST", "/api/integrations/test", demo, {{"integrationId", "demoshop"}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  // The test call reports 5 rows for the endpoint, while the sync below stores its 12 records. The
  // exact comparison also pins `elapsedMs`, so that value must stay fixed.
  EXPECT_EQ(reply.json()["results"], json::array({{{"endpoint", "Orders"}, {"rows", 5}, {"elapsedMs", 40}}}));
  reply = api("POST", "/api/integrations/sync", demo, {{"integrationId", "demoshop"}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json()["results"],
            json::array({{{"endpointId", "orders01"}, {"ok", true}, {"stored", 12}}}));
  EXPECT_TRUE(reply.json()["syncedAt"].is_string());

  // All three routes share the same refusals: 404 for an integration of another user, 400 for a
  // missing integration id and 401 without a token.
  for (const auto* path :
       {"/api/integrations/test", "/api/integrations/sync", "/api/integrations/sync-knowledge"}) {
    EXPECT_EQ(api("POST", path, other, {{"integrationId", "demoshop"}}).status, 404) << path;
    EXPECT_EQ(api("POST", path, demo, json::object()).status, 400) << path;
    EXPECT_EQ(api("POST", path, "", {{"integrationId", "demoshop"}}).status, 401) << path;
  }
  reply = api("POST", "/api/integrations/sync-knowledge", demo,
              {{"integrationId", "demoshop"}, {"organisationId", organisationOf(demo)}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  // At least one item is created for each of the 12 records. More are allowed, but with no
  // failures the total has to equal the number created.
  EXPECT_GE(reply.json()["created"], 12);
  EXPECT_EQ(reply.json()["failed"], 0);
  EXPECT_EQ(reply.json()["total"], reply.json()["created"]);
}

}  // namespace
}  // namespace tavrel::test
