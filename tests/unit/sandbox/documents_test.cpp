#include <functional>
#include <regex>

#include "tests/unit/sandbox/sandbox_fixture.hpp"

namespace tavrel::test {
namespace {

std::string encoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      constexpr char digits[] = "0123456789ABCDEF";
      out += {'%', digits[c >> 4], digits[c & 15]};
    }
  }
  return out;
}

// The list path with queries[0]=…&queries[1]=…, each URL-encoded, as the web SDK sends them.
std::string withQueries(const std::string& path, const std::vector<std::string>& queries) {
  std::string query;
  for (std::size_t i = 0; i < queries.size(); ++i)
    query += (i ? "&" : "?") + encoded("queries[" + std::to_string(i) + "]") + "=" + encoded(queries[i]);
  return path + query;
}

TEST_F(SandboxTest, DocumentsAnswerEqualLimitOffsetAndOrderQueries) {
  // A new user, so that the collection holds only this test's documents for them.
  const std::string password = "queries-password";
  const auto jwt = jwtOf(signIn(createUser(password), password));
  const auto userId = userIdOf(jwt);
  const auto path = documentsPath("llm_user_settings");
  for (const auto& [kind, rank] : std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}, {"a", 3}}) {
    const auto reply = appwrite(
        "POST", path, {{"X-Appwrite-JWT", jwt}},
        {{"documentId", "unique()"}, {"data", {{"userId", userId}, {"name", kind}, {"maxDocuments", rank}}}});
    ASSERT_EQ(reply.status, 201) << reply.body;
    const auto document = reply.json();
    EXPECT_TRUE(std::regex_match(document.value("$id", ""), std::regex("[0-9a-f]{20}")));
    EXPECT_TRUE(std::regex_match(document.value("$createdAt", ""),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+00:00)")));
    EXPECT_EQ(document.value("name", ""), kind);
    EXPECT_TRUE(document["$permissions"].is_array());
  }

  const auto equal = [](json values) {
    return json{{"method", "equal"}, {"attribute", "name"}, {"values", std::move(values)}}.dump();
  };
  const auto desc = json{{"method", "orderDesc"}, {"attribute", "maxDocuments"}}.dump();
  const auto limit = json{{"method", "limit"}, {"values", {1}}}.dump();
  const auto offset = json{{"method", "offset"}, {"values", {1}}}.dump();
  struct Case {
    std::vector<std::string> queries;
    std::vector<int> ranks;
    int total;
  };
  for (const auto& c : std::vector<Case>{
           {{}, {1, 2, 3}, 3},
           {{equal({"a"})}, {1, 3}, 2},
           {{equal({"a", "b"})}, {1, 2, 3}, 3},
           {{desc}, {3, 2, 1}, 3},
           {{equal({"a"}), desc}, {3, 1}, 2},
           {{desc, limit}, {3}, 3},
           {{offset, limit}, {2}, 3},
       }) {
    const auto reply = appwrite("GET", withQueries(path, c.queries), {{"X-Appwrite-JWT", jwt}});
    const auto list = reply.json();
    std::vector<int> ranks;
    for (const auto& document : list.value("documents", json::array()))
      ranks.push_back(document.value("maxDocuments", 0));
    EXPECT_EQ(ranks, c.ranks) << reply.body;
    EXPECT_EQ(list.value("total", -1), c.total) << reply.body;
  }

  // Deep nesting is refused whole rather than stored, since writing it out would recurse.
  const auto deep = std::string(R"js({"documentId":"unique()","data":{"x":)js") + std::string(100000, '[') +
                    std::string(100000, ']') + "}}";
  EXPECT_EQ(
      call("POST", path,
           {{"X-Appwrite-Project", sandbox->env("TAVREL_APPWRITE_PROJECT")}, {"X-Appwrite-JWT", jwt}}, deep)
          .status,
      400);

  for (const auto& bad : std::vector<std::string>{
           "not json",
           R"({"method":"equal","attribute":"name","values":"a"})",
           R"({"method":"equal","values":["a"]})",
           R"({"method":"between","attribute":"maxDocuments","values":[1,2]})",
           R"({"method":"equal","attribute":"kind","values":["a"]})",
           R"({"method":"orderDesc","attribute":"rank"})",
           R"({"method":"limit","values":["ten"]})",
       }) {
    const auto reply = appwrite("GET", withQueries(path, {bad}), {{"X-Appwrite-JWT", jwt}});
    EXPECT_EQ(reply.status, 400) << bad;
    EXPECT_EQ(reply.json().value("type", ""), "general_query_invalid") << bad;
  }
}

TEST_F(SandboxTest, DocumentsBelongToTheirOrganisation) {
  const auto demo = jwtOf(signInDemo());
  const auto organisation = organisationOf(demo);
  const std::string password = "outsider-password";
  const auto outsider = jwtOf(signIn(createUser(password), password));
  const auto path = documentsPath("integration_data");
  const auto id = "doc-" + std::to_string(getpid());
  const json created{{"documentId", id},
                     {"data", {{"organisation_id", organisation}, {"integration_id", "i"}, {"label", "t"}}}};
  ASSERT_EQ(appwrite("POST", path, {{"X-Appwrite-JWT", demo}}, created).status, 201);
  const auto duplicate = appwrite("POST", path, {{"X-Appwrite-JWT", demo}}, created);
  EXPECT_EQ(duplicate.status, 409);
  EXPECT_EQ(duplicate.json().value("type", ""), "document_already_exists");
  const auto patched =
      appwrite("PATCH", path + "/" + id, {{"X-Appwrite-JWT", demo}}, {{"data", {{"record_key", "n"}}}});
  EXPECT_EQ(patched.json().value("label", ""), "t");
  EXPECT_EQ(patched.json().value("record_key", ""), "n");

  struct Case {
    std::string name, method, path;
    json body;
    long status;
  };
  for (const auto& c : std::vector<Case>{
           {"get", "GET", path + "/" + id, nullptr, 404},
           {"update", "PATCH", path + "/" + id, {{"data", {{"label", "mine"}}}}, 404},
           {"delete", "DELETE", path + "/" + id, nullptr, 404},
           {"organisation", "GET", documentsPath("organisations") + "/" + organisation, nullptr, 404},
           {"self-made membership",
            "POST",
            documentsPath("user_organisations"),
            {{"documentId", "unique()"},
             {"data",
              {{"user_id", userIdOf(outsider)}, {"organisation_id", organisation}, {"role", "owner"}}}},
            401},
       })
    EXPECT_EQ(appwrite(c.method, c.path, {{"X-Appwrite-JWT", outsider}}, c.body).status, c.status) << c.name;
  EXPECT_EQ(appwrite("GET", path, {{"X-Appwrite-JWT", outsider}}).json().value("total", -1), 0);
  EXPECT_EQ(organisationOf(outsider), "");

  EXPECT_EQ(appwrite("DELETE", path + "/" + id, {{"X-Appwrite-JWT", demo}}).status, 204);
  EXPECT_EQ(appwrite("GET", path + "/" + id, {{"X-Appwrite-JWT", demo}}).json().value("type", ""),
            "document_not_found");
}

TEST_F(SandboxTest, DocumentsFollowTheShippedSetup) {
  const auto jwt = jwtOf(signInDemo());
  const auto userId = userIdOf(jwt);
  const auto organisation = organisationOf(jwt);
  const json record{{"organisation_id", organisation}, {"integration_id", "i"}};
  const auto withField = [&](const char* name, json value) {
    auto data = record;
    data[name] = std::move(value);
    return json{{"documentId", "unique()"}, {"data", std::move(data)}};
  };
  struct Case {
    std::string name, method, path;
    json body;
    long status;
    std::string type;
  };
  const auto records = documentsPath("integration_data");
  for (const auto& c : std::vector<Case>{
           {"unknown collection", "GET", documentsPath("test_notes"), nullptr, 404, "collection_not_found"},
           {"unknown collection write",
            "POST",
            documentsPath("test_notes"),
            {{"documentId", "unique()"}, {"data", {{"x", 1}}}},
            404,
            "collection_not_found"},
           {"unknown query attribute", "GET",
            withQueries(records, {json{{"method", "equal"}, {"attribute", "org"}, {"values", {"x"}}}.dump()}),
            nullptr, 400, "general_query_invalid"},
           {"empty data",
            "POST",
            records,
            {{"documentId", "unique()"}, {"data", json::object()}},
            400,
            "document_missing_data"},
           {"$id in data", "POST", records, withField("$id", "mine"), 400, "document_invalid_structure"},
           {"unknown attribute", "POST", records, withField("colour", "red"), 400,
            "document_invalid_structure"},
           {"wrong type", "POST", records, withField("label", 7), 400, "document_invalid_structure"},
           {"too long", "POST", records, withField("source_type", std::string(33, 'c')), 400,
            "document_invalid_structure"},
           {"missing required",
            "POST",
            records,
            {{"documentId", "unique()"}, {"data", {{"organisation_id", organisation}}}},
            400,
            "document_invalid_structure"},
           {"malformed permission",
            "POST",
            records,
            {{"documentId", "unique()"}, {"data", record}, {"permissions", {"read(\")"}}},
            400,
            "general_argument_invalid"},
           {"permission for another user",
            "POST",
            records,
            {{"documentId", "unique()"}, {"data", record}, {"permissions", {"read(\"user:someone-else\")"}}},
            401,
            "user_unauthorized"},
       }) {
    const auto reply = appwrite(c.method, c.path, {{"X-Appwrite-JWT", jwt}}, c.body);
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
    EXPECT_EQ(reply.json().value("type", ""), c.type) << c.name;
  }

  // Without permissions a document is its creator's alone; with read("users") everyone signed in sees it.
  const std::string password = "stranger-password";
  const auto stranger = jwtOf(signIn(createUser(password), password));
  for (const auto& [permissions, status] : std::vector<std::pair<json, long>>{
           {nullptr, 404}, {json::array({"read(\"users\")"}), 200}, {json::array({"read(\"any\")"}), 200}}) {
    json body{{"documentId", "unique()"}, {"data", {{"userId", userId}, {"name", "shared?"}}}};
    if (!permissions.is_null()) body["permissions"] = permissions;
    const auto created =
        appwrite("POST", documentsPath("llm_user_settings"), {{"X-Appwrite-JWT", jwt}}, body);
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(created.json()["$permissions"].size(), permissions.is_null() ? 3u : 1u);
    const auto read =
        appwrite("GET", documentsPath("llm_user_settings") + "/" + created.json().value("$id", ""),
                 {{"X-Appwrite-JWT", stranger}});
    EXPECT_EQ(read.status, status) << permissions;
  }
}

TEST_F(SandboxTest, AbuseLimitsCountSignInsPerAddressAndWritesPerUser) {
  const auto limits = [](bool enabled) {
    const auto reply = call("POST", "/__sandbox/abuse-limits", {{"Content-Type", "application/json"}},
                            json{{"enabled", enabled}}.dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
  };
  const auto jwt = jwtOf(signInDemo());
  const auto organisation = organisationOf(jwt);
  const std::string password = "limited-password";
  const auto email = createUser(password);
  // The limits count in fixed windows; a run that crosses a window's end starts again.
  const auto countUntilRefused = [&](const std::function<HttpReply()>& hit, int limit) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      sandbox->reset();
      limits(true);
      std::string reset;
      bool sameWindow = true;
      int passed = 0;
      HttpReply reply;
      for (int i = 0; i <= limit; ++i) {
        reply = hit();
        if (reset.empty()) reset = reply.header("X-RateLimit-Reset");
        sameWindow = reply.header("X-RateLimit-Reset") == reset;
        if (!sameWindow) break;
        if (reply.status < 300) {
          ++passed;
          EXPECT_EQ(reply.header("X-RateLimit-Remaining"), std::to_string(limit - passed));
        }
      }
      if (!sameWindow) continue;
      EXPECT_EQ(passed, limit);
      EXPECT_EQ(reply.status, 429);
      EXPECT_EQ(reply.json().value("type", ""), "general_rate_limit_exceeded");
      EXPECT_EQ(reply.header("X-RateLimit-Limit"), std::to_string(limit));
      EXPECT_EQ(reply.header("X-RateLimit-Remaining"), "0");
      return;
    }
    ADD_FAILURE() << "two windows ended during the run";
  };

  // Sign-in: 10 an hour per e-mail, wrong passwords included; another address is not affected.
  countUntilRefused(
      [&] {
        return appwrite("POST", "/v1/account/sessions/email", {},
                        json{{"email", email}, {"password", password}});
      },
      10);
  EXPECT_EQ(appwrite("POST", "/v1/account/sessions/email", {},
                     json{{"email", sandbox->demoEmail()}, {"password", sandbox->demoPassword()}})
                .status,
            201);

  // Writes: 120 a minute per user, whatever the collection.
  const auto userId = userIdOf(jwt);
  int written = 0;
  countUntilRefused(
      [&] {
        const bool record = ++written % 2 == 0;
        const json data = record ? json{{"organisation_id", organisation}, {"integration_id", "i"}}
                                 : json{{"userId", userId}, {"name", "n"}};
        return appwrite("POST", documentsPath(record ? "integration_data" : "llm_user_settings"),
                        {{"X-Appwrite-JWT", jwt}}, {{"documentId", "unique()"}, {"data", data}});
      },
      120);

  // Switched off (as after a reset), nothing is counted or refused.
  limits(false);
  const auto free = appwrite(
      "POST", documentsPath("integration_data"), {{"X-Appwrite-JWT", jwt}},
      {{"documentId", "unique()"}, {"data", {{"organisation_id", organisation}, {"integration_id", "i"}}}});
  EXPECT_EQ(free.status, 201);
  EXPECT_EQ(free.header("X-RateLimit-Limit"), "");
  sandbox->reset();
}

}  // namespace
}  // namespace tavrel::test
