/*
 * Implements the helpers that the sandbox tests share, layered so that each request ends up in
 * `call` and from there in the one sandbox process. `appwrite` adds the project header, and the
 * sign-in, account and lookup helpers build on it. The usual chain is `createUser`, then `signIn`,
 * then `jwtOf`, whose token opens the remaining calls.
 */
#include "tests/unit/sandbox/sandbox_fixture.hpp"

namespace tavrel::test {

// GoogleTest runs this once for each suite, and derived fixtures inherit it. The null check makes
// later suites reuse the process started by the first one.
void SandboxTest::SetUpTestSuite() {
  if (!sandbox) sandbox = std::make_unique<SandboxProcess>();
}

void SandboxTest::SetUp() {
  sandbox->reset();
}

HttpReply SandboxTest::call(const std::string& method, const std::string& path, Headers headers,
                            std::optional<std::string> body) {
  return sandbox->fetch({method, path, std::move(headers), std::move(body)});
}

HttpReply SandboxTest::appwrite(const std::string& method, const std::string& path, Headers headers,
                                const json& body) {
  headers.emplace_back("X-Appwrite-Project", sandbox->env("TAVREL_APPWRITE_PROJECT"));
  headers.emplace_back("Content-Type", "application/json");
  // A null JSON value means that no body is sent, unlike an empty object, which goes out as {}.
  return call(method, path, std::move(headers), body.is_null() ? std::nullopt : std::optional(body.dump()));
}

SandboxTest::Session SandboxTest::signIn(const std::string& email, const std::string& password) {
  const auto reply =
      appwrite("POST", "/v1/account/sessions/email", {}, json{{"email", email}, {"password", password}});
  EXPECT_EQ(reply.status, 201) << reply.body;
  Session session{reply.header("X-Fallback-Cookies")};
  // Parsing with exceptions turned off yields a discarded value for bad input. That is not an
  // object, so `value` stays empty and the caller still gets the raw header.
  const auto parsed = json::parse(session.fallback, nullptr, false);
  const auto key = "a_session_" + sandbox->env("TAVREL_APPWRITE_PROJECT");
  if (parsed.is_object() && parsed.contains(key)) session.value = parsed[key].get<std::string>();
  return session;
}

// Exchanges the cookie header for a token. `value` is not used here, so `fallback` has to be
// filled in.
std::string SandboxTest::jwtOf(const Session& session) {
  const auto reply = appwrite("POST", "/v1/account/jwts", {{"X-Fallback-Cookies", session.fallback}});
  EXPECT_EQ(reply.status, 201) << reply.body;
  return reply.json().value("jwt", "");
}

std::string SandboxTest::createUser(const std::string& password) {
  static int count = 0;
  const auto email = "user" + std::to_string(++count) + "-" + std::to_string(getpid()) + "@tavrel.test";
  const auto reply =
      appwrite("POST", "/v1/account", {},
               json{{"userId", "unique()"}, {"email", email}, {"password", password}, {"name", "U"}});
  EXPECT_EQ(reply.status, 201) << reply.body;
  return email;
}

std::string SandboxTest::userIdOf(const std::string& jwt) {
  return appwrite("GET", "/v1/account", {{"X-Appwrite-JWT", jwt}}).json().value("$id", "");
}

// Takes the first membership visible to the token; a user without any gets an empty string.
std::string SandboxTest::organisationOf(const std::string& jwt) {
  const auto reply = appwrite("GET", documentsPath("user_organisations"), {{"X-Appwrite-JWT", jwt}});
  const auto documents = reply.json().value("documents", json::array());
  return documents.empty() ? "" : documents[0].value("organisation_id", "");
}

std::string SandboxTest::documentsPath(const std::string& collection) {
  return "/v1/databases/" + sandbox->env("TAVREL_APPWRITE_DATABASE") + "/collections/" + collection +
         "/documents";
}

}  // namespace tavrel::test
