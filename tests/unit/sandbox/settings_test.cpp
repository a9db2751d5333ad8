/*
 * Tests how settings are stored, filtered and guarded by scope, where a scope is a user, an
 * organisation or both together. Values go in through `postSetting` as JSON and come back from
 * `listSettings` as serialized text. The first test writes repeatedly as one user and counts the
 * documents; the second lets a stranger try the same routes and then checks that the demo user's
 * value is unharmed.
 */
#include "tests/unit/sandbox/sandbox_fixture.hpp"

namespace tavrel::test {
namespace {

class SettingsTest : public SandboxTest {
 protected:
  static HttpReply postSetting(const std::string& jwt, const json& body) {
    return call("POST", "/api/settings", {{"X-Appwrite-JWT", jwt}, {"Content-Type", "application/json"}},
                body.dump());
  }
  // Drops the status and returns just the parsed body, so refusals have to be tested through
  // `call` instead.
  static json listSettings(const std::string& jwt, const std::string& query) {
    return call("GET", "/api/settings?" + query, {{"X-Appwrite-JWT", jwt}}).json();
  }
};

TEST_F(SettingsTest, UpsertKeepsOneDocumentPerKeyAndScope) {
  const auto jwt = jwtOf(signInDemo());
  const auto me = userIdOf(jwt);
  const auto organisation = organisationOf(jwt);
  ASSERT_FALSE(organisation.empty());
  // The same key is written to the user alone, to the organisation alone and to the pair, which
  // count as three separate settings.
  const std::vector<json> scopes{{{"userId", me}},
                                 {{"organisationId", organisation}},
                                 {{"userId", me}, {"organisationId", organisation}}};
  // Two values for three scopes make six writes. The second round must overwrite the first,
  // leaving three documents.
  for (const auto& value : {json(1), json{{"a", {1, 2}}}})
    for (auto body : scopes) {
      body["settingKey"] = "test_upsert";
      body["settingValue"] = value;
      const auto reply = postSetting(jwt, body);
      ASSERT_EQ(reply.status, 200) << reply.body;
      // The stored field is the value's JSON text, so the number 1 comes back as the string "1".
      EXPECT_EQ(reply.json()["document"]["setting_value"], value.dump());
    }

  struct Case {
    std::string query;
    std::size_t total;
  };
  // A filter on one part of the scope also matches the document that carries both: the user filter
  // finds the user-only and the combined one, hence 2. Naming both parts leaves 1. The last prefix
  // is longer than the key itself and therefore finds nothing.
  for (const auto& c : std::vector<Case>{
           {"settingKey=test_upsert", 3},
           {"settingKey=test_upsert&userId=" + me, 2},
           {"settingKey=test_upsert&organisationId=" + organisation, 2},
           {"settingKey=test_upsert&userId=" + me + "&organisationId=" + organisation, 1},
           {"keyStartsWith=test_ups", 3},
           {"keyStartsWith=test_upsert_", 0},
       }) {
    const auto list = listSettings(jwt, c.query);
    EXPECT_EQ(list.value("total", 0u), c.total) << c.query;
    EXPECT_EQ(list["documents"].size(), c.total) << c.query;
    // Finding the second value in each document confirms that the later writes replaced the
    // earlier ones.
    for (const auto& document : list["documents"]) EXPECT_EQ(document["setting_value"], R"({"a":[1,2]})");
  }
  const auto limited = listSettings(jwt, "settingKey=test_upsert&limit=1");
  EXPECT_EQ(limited["documents"].size(), 1u);
  // The limit shortens the page but not the total, which still counts all three matches.
  EXPECT_EQ(limited["total"], 3);
  const auto& document = limited["documents"][0];
  for (const auto* field : {"$id", "user_id", "organisation_id", "setting_key", "$createdAt", "$updatedAt"})
    EXPECT_TRUE(document.contains(field)) << field;
}

TEST_F(SettingsTest, StayWithinTheCallersUserAndOrganisations) {
  const auto demo = jwtOf(signInDemo());
  const auto demoUser = userIdOf(demo);
  const auto demoOrganisation = organisationOf(demo);
  // Sets up the value under attempted access: 7, stored for the organisation alone. The stranger's
  // writes below use 1, so a leak would be visible.
  ASSERT_EQ(
      postSetting(demo,
                  {{"organisationId", demoOrganisation}, {"settingKey", "test_private"}, {"settingValue", 7}})
          .status,
      200);
  const std::string password = "other-user-password";
  const auto other = jwtOf(signIn(createUser(password), password));

  const json forbidden{{"error", "Forbidden"}, {"code", "forbidden"}};
  for (const auto& query : {"organisationId=" + demoOrganisation, "userId=" + demoUser}) {
    const auto reply = call("GET", "/api/settings?" + query, {{"X-Appwrite-JWT", other}});
    EXPECT_EQ(reply.status, 403) << query;
    EXPECT_EQ(reply.json(), forbidden) << query;
  }
  struct Case {
    json body;
    long status;
  };
  // The first two rows name a scope that is not the caller's and get 403. The others are
  // incomplete, one without any scope and one without a key, and get 400.
  for (const auto& c : std::vector<Case>{
           {{{"organisationId", demoOrganisation}, {"settingKey", "test_private"}, {"settingValue", 1}}, 403},
           {{{"userId", demoUser}, {"settingKey", "test_private"}, {"settingValue", 1}}, 403},
           {{{"settingKey", "test_private"}, {"settingValue", 1}}, 400},
           {{{"userId", userIdOf(other)}, {"settingValue", 1}}, 400},
       }) {
    const auto reply = postSetting(other, c.body);
    EXPECT_EQ(reply.status, c.status) << c.body.dump();
    EXPECT_TRUE(reply.json().contains("error")) << reply.body;
  }
  // Without a scope in the query the stranger sees no match instead of an error, and the demo user
  // still reads 7, so none of the refused writes took effect.
  EXPECT_EQ(listSettings(other, "settingKey=test_private")["total"], 0);
  EXPECT_EQ(listSettings(demo, "settingKey=test_private")["documents"][0]["setting_value"], "7");
}

}  // namespace
}  // namespace tavrel::test
