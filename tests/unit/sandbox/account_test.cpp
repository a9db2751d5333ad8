#include "tests/unit/sandbox/sandbox_fixture.hpp"

namespace tavrel::test {
namespace {

TEST_F(SandboxTest, RefusesInAppwritesErrorShape) {
  const std::string guest =
      R"js({"message":"User (role: guests) missing scope (account)","code":401,"type":"general_unauthorized_scope",)js"
      R"js("version":"1.5.7"})js";
  EXPECT_EQ(appwrite("GET", "/v1/account").body, guest);
  struct Case {
    std::string name, method, path;
    Headers headers;
    json body;
    long status;
    std::string type;
  };
  const json demoLogin{{"email", sandbox->demoEmail()}, {"password", sandbox->demoPassword()}};
  for (const auto& c : std::vector<Case>{
           {"forged JWT",
            "GET",
            "/v1/account",
            {{"X-Appwrite-JWT", "a.b.c"}},
            nullptr,
            401,
            "user_jwt_invalid"},
           {"guest documents", "GET", documentsPath("organisations"), {}, nullptr, 401, "user_unauthorized"},
           {"wrong database",
            "GET",
            "/v1/databases/nope/collections/x/documents",
            {},
            nullptr,
            404,
            "database_not_found"},
           {"unknown route", "GET", "/v1/nothing", {}, nullptr, 404, "general_route_not_found"},
           {"foreign origin",
            "POST",
            "/v1/account/sessions/email",
            {{"Origin", "https://evil.example"}},
            demoLogin,
            403,
            "general_unknown_origin"},
           {"a web host's loopback origin",
            "POST",
            "/v1/account/sessions/email",
            {{"Origin", "http://127.0.0.1:5173"}},
            demoLogin,
            403,
            "general_unknown_origin"},
           {"wrong password",
            "POST",
            "/v1/account/sessions/email",
            {},
            {{"email", sandbox->demoEmail()}, {"password", "wrong-password"}},
            401,
            "user_invalid_credentials"},
           {"JWT without a session",
            "POST",
            "/v1/account/jwts",
            {},
            nullptr,
            401,
            "general_unauthorized_scope"},
           {"malformed sign-in e-mail",
            "POST",
            "/v1/account/sessions/email",
            {},
            {{"email", "not-an-address"}, {"password", "long-enough"}},
            400,
            "general_argument_invalid"},
           {"short sign-in password",
            "POST",
            "/v1/account/sessions/email",
            {},
            {{"email", sandbox->demoEmail()}, {"password", "short"}},
            400,
            "general_argument_invalid"},
           {"short password",
            "POST",
            "/v1/account",
            {},
            {{"userId", "unique()"}, {"email", "short@tavrel.test"}, {"password", "short"}},
            400,
            "general_argument_invalid"},
           {"bad user id",
            "POST",
            "/v1/account",
            {},
            {{"userId", "_bad"}, {"email", "bad-id@tavrel.test"}, {"password", "long-enough"}},
            400,
            "general_argument_invalid"},
           {"taken e-mail",
            "POST",
            "/v1/account",
            {},
            {{"userId", "unique()"}, {"email", "DEMO@tavrel.test"}, {"password", "long-enough"}},
            409,
            "user_already_exists"},
       }) {
    const auto reply = appwrite(c.method, c.path, c.headers, c.body);
    const auto body = reply.json();
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
    EXPECT_EQ(body.value("type", ""), c.type) << c.name;
    EXPECT_EQ(body.value("code", 0), c.status) << c.name;
    EXPECT_EQ(body.value("version", ""), "1.5.7") << c.name;
  }
  for (const auto& project : {Headers{}, Headers{{"X-Appwrite-Project", "other"}}}) {
    const auto reply = call("GET", "/v1/account", project);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.json().value("type", ""), "project_not_found");
  }
}

TEST_F(SandboxTest, SignInGivesAFallbackThatAuthenticatesEveryCarrier) {
  const auto session = signInDemo();
  // PHP escapes "/" in the header's JSON: a client has to decode it.
  EXPECT_NE(session.fallback.find("\\/"), std::string::npos) << session.fallback;
  for (std::size_t at = session.fallback.find('/'); at != std::string::npos;
       at = session.fallback.find('/', at + 1))
    EXPECT_EQ(session.fallback[at - 1], '\\') << session.fallback;
  ASSERT_NE(session.value.find('/'), std::string::npos);

  const auto cookie = "a_session_" + sandbox->env("TAVREL_APPWRITE_PROJECT");
  for (const auto& [name, value] : Headers{{"X-Fallback-Cookies", session.fallback},
                                           {"X-Appwrite-Session", session.value},
                                           {"Cookie", "other=1; " + cookie + "=" + session.value}}) {
    const auto reply = appwrite("GET", "/v1/account", {{name, value}});
    EXPECT_EQ(reply.status, 200) << name << ": " << reply.body;
    const auto user = reply.json();
    EXPECT_EQ(user.value("email", ""), sandbox->demoEmail()) << name;
    for (const auto* field : {"$id", "$createdAt", "name", "registration", "status", "labels",
                              "passwordUpdate", "emailVerification", "mfa", "targets", "prefs", "accessedAt"})
      EXPECT_TRUE(user.contains(field)) << field;
  }

  const auto again =
      appwrite("POST", "/v1/account/sessions/email", {{"X-Fallback-Cookies", session.fallback}},
               json{{"email", sandbox->demoEmail()}, {"password", sandbox->demoPassword()}});
  EXPECT_EQ(again.status, 401);
  EXPECT_EQ(again.json().value("type", ""), "user_session_already_exists");

  const auto renamed = appwrite("PATCH", "/v1/account/name", {{"X-Fallback-Cookies", session.fallback}},
                                json{{"name", "Renamed"}});
  EXPECT_EQ(renamed.json().value("name", ""), "Renamed");
  appwrite("PATCH", "/v1/account/name", {{"X-Fallback-Cookies", session.fallback}},
           json{{"name", "Demo User"}});
}

TEST_F(SandboxTest, JwtsOpenTheApiUntilExpiredOrSignedOut) {
  const std::string password = "jwt-user-password";
  const auto session = signIn(createUser(password), password);
  const auto jwt = jwtOf(session);
  EXPECT_EQ(appwrite("POST", "/v1/account/jwt", {{"X-Fallback-Cookies", session.fallback}}).status, 201);
  const auto settings = [](Headers headers) { return call("GET", "/api/settings", std::move(headers)); };
  EXPECT_EQ(settings({{"X-Appwrite-JWT", jwt}}).status, 200);

  const auto dot = jwt.rfind('.');
  const auto forged = jwt.substr(0, dot + 1) + (jwt[dot + 1] == 'A' ? 'B' : 'A') + jwt.substr(dot + 2);
  for (const auto& headers :
       std::vector<Headers>{{}, {{"X-Appwrite-JWT", "garbage"}}, {{"X-Appwrite-JWT", forged}}}) {
    const auto reply = settings(headers);
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.json(), json({{"error", "Unauthorized"}, {"code", "unauthorized"}}));
  }

  sandbox->expireJwts();
  EXPECT_EQ(settings({{"X-Appwrite-JWT", jwt}}).status, 401);
  const auto fresh = jwtOf(session);
  EXPECT_EQ(settings({{"X-Appwrite-JWT", fresh}}).status, 200);

  const auto out =
      appwrite("DELETE", "/v1/account/sessions/current", {{"X-Fallback-Cookies", session.fallback}});
  EXPECT_EQ(out.status, 204);
  EXPECT_EQ(out.header("X-Fallback-Cookies"), "[]");
  EXPECT_EQ(settings({{"X-Appwrite-JWT", fresh}}).status, 401);
  EXPECT_EQ(appwrite("GET", "/v1/account", {{"X-Appwrite-JWT", fresh}}).status, 401);
  EXPECT_EQ(appwrite("GET", "/v1/account", {{"X-Fallback-Cookies", session.fallback}}).status, 401);
}

}  // namespace
}  // namespace tavrel::test
