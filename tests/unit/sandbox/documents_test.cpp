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
  const auto jwt = jwtOf(signInDemo());
  const auto organisation = organisationOf(jwt);
  const auto path = documentsPath("test_rows_" + std::to_string(getpid()));
  for (const auto& [kind, rank] : std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}, {"a", 3}}) {
    const auto reply =
        appwrite("POST", path, {{"X-Appwrite-JWT", jwt}},
                 {{"documentId", "unique()"},
                  {"data", {{"organisation_id", organisation}, {"kind", kind}, {"rank", rank}}}});
    ASSERT_EQ(reply.status, 201) << reply.body;
    const auto document = reply.json();
    EXPECT_TRUE(std::regex_match(document.value("$id", ""), std::regex("[0-9a-f]{20}")));
    EXPECT_TRUE(std::regex_match(document.value("$createdAt", ""),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+00:00)")));
    EXPECT_EQ(document.value("kind", ""), kind);
    EXPECT_TRUE(document["$permissions"].is_array());
  }

  const auto equal = [](json values) {
    return json{{"method", "equal"}, {"attribute", "kind"}, {"values", std::move(values)}}.dump();
  };
  const auto desc = json{{"method", "orderDesc"}, {"attribute", "rank"}}.dump();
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
      ranks.push_back(document.value("rank", 0));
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
           R"({"method":"equal","attribute":"kind","values":"a"})",
           R"({"method":"equal","values":["a"]})",
           R"({"method":"between","attribute":"rank","values":[1,2]})",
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
  const auto path = documentsPath("test_docs");
  const auto id = "doc-" + std::to_string(getpid());
  const json created{{"documentId", id}, {"data", {{"organisation_id", organisation}, {"title", "t"}}}};
  ASSERT_EQ(appwrite("POST", path, {{"X-Appwrite-JWT", demo}}, created).status, 201);
  const auto duplicate = appwrite("POST", path, {{"X-Appwrite-JWT", demo}}, created);
  EXPECT_EQ(duplicate.status, 409);
  EXPECT_EQ(duplicate.json().value("type", ""), "document_already_exists");
  const auto patched =
      appwrite("PATCH", path + "/" + id, {{"X-Appwrite-JWT", demo}}, {{"data", {{"note", "n"}}}});
  EXPECT_EQ(patched.json().value("title", ""), "t");
  EXPECT_EQ(patched.json().value("note", ""), "n");

  struct Case {
    std::string name, method, path;
    json body;
    long status;
  };
  for (const auto& c : std::vector<Case>{
           {"get", "GET", path + "/" + id, nullptr, 404},
           {"update", "PATCH", path + "/" + id, {{"data", {{"title", "mine"}}}}, 404},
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

}  // namespace
}  // namespace tavrel::test
