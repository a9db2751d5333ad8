/*
 * Registers the account endpoints and turns their requests into calls on the account, JWT and
 * abuse-limit services. Each handler goes through appwriteRoute, which supplies the request and an
 * optional caller; handlers that need a signed-in user reject an empty caller themselves. Signing
 * in creates a session and sends its value both as cookies and in a fallback header, and ending
 * the current session clears both. Errors leave the handlers as exceptions.
 */
#include "sandbox/account_routes.hpp"

#include "sandbox/appwrite_error.hpp"
#include "sandbox/appwrite_gate.hpp"
#include "sandbox/appwrite_models.hpp"
#include "sandbox/request_fields.hpp"
#include "sandbox/session_value.hpp"
#include "sandbox/time_text.hpp"

namespace tavrel::sandbox {
namespace {

// Percent-encodes every byte other than alphanumerics, '-', '_' and '.', so that a value cannot
// break the cookie syntax: '=' (0x3D) becomes "%3D". The unsigned char matters, as isalnum is
// undefined for negative values and the shift indexes the digit table.
std::string cookieText(std::string_view value) {
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out.push_back(static_cast<char>(c));
    } else {
      constexpr std::string_view digits = "0123456789ABCDEF";
      out += {'%', digits[c >> 4], digits[c & 15]};
    }
  }
  return out;
}

// Sends the value twice, the second time under a "_legacy" name without SameSite, for clients that
// mishandle "samesite=none". `value` goes in as it is, so the caller must have encoded it.
void setSessionCookies(Response& response, const std::string& name, const std::string& value,
                       const std::string& expires) {
  const auto attributes = "; expires=" + expires + "; path=/; secure; httponly";
  response.headers.emplace_back("Set-Cookie", name + "=" + value + attributes + "; samesite=none");
  response.headers.emplace_back("Set-Cookie", name + "_legacy=" + value + attributes);
}

// Ten sign-in attempts per e-mail address in each hour-long window.
constexpr AbuseRule kSignInRule{10, 3600};

const Caller& signedIn(const std::optional<Caller>& caller) {
  if (!caller) throw guestMissingScope();
  return *caller;
}

// A caller whose user record no longer exists gets the same error as a guest.
UserRecord currentUser(const SandboxServices& services, const std::optional<Caller>& caller) {
  auto user = services.accounts.user(signedIn(caller).userId);
  if (!user) throw guestMissingScope();
  return *user;
}

Response createAccount(const SandboxServices& services, Request& request) {
  const auto body = appwriteBody(request);
  const auto user =
      services.accounts.create(textParam(body, "userId"), textParam(body, "email"),
                               textParam(body, "password"), optionalTextParam(body, "name").value_or(""));
  return Response::json(http::status::created, userModel(user));
}

Response createEmailSession(const SandboxServices& services, Request& request,
                            const std::optional<Caller>& caller) {
  const auto body = appwriteBody(request);
  const auto email = textParam(body, "email");
  const auto password = textParam(body, "password");
  // Parameters are checked before the hit is counted, so a request rejected here uses up no
  // attempt.
  checkCredentialParams(email, password);
  // The hit is counted before the credentials are checked, so successful sign-ins and those
  // refused for an active session count too.
  auto limit = services.abuseLimits.hit("url:/v1/account/sessions/email,email:" + email, kSignInRule);
  if (limit.refused) {
    auto error = rateLimitExceeded();
    // A refusal carries the limit headers on the error, as no response object exists yet on this
    // path.
    error.headers = std::move(limit.headers);
    throw error;
  }
  if (caller)
    throw AppwriteError(401, "user_session_already_exists",
                        "Creation of a session is prohibited when a session is active.");
  const auto user = services.accounts.verifyCredentials(email, password);
  if (!user)
    throw AppwriteError(401, "user_invalid_credentials",
                        "Invalid credentials. Please check the email and password.");
  const auto created = services.accounts.createSession(*user);
  const auto value = encodeSessionValue(user->id, created.secret);
  auto response = Response::json(http::status::created, sessionModel(created.session));
  response.headers.insert(response.headers.end(), limit.headers.begin(), limit.headers.end());
  const auto& name = services.auth.cookieName();
  // The cookie takes the percent-encoded value, while the fallback header below carries the raw
  // one inside JSON.
  setSessionCookies(response, name, cookieText(value), httpDate(created.session.expireMs));
  response.headers.emplace_back("X-Fallback-Cookies", phpJsonText(Json{{name, value}}));
  return response;
}

// Cookies are cleared only if the caller's own session ended; deleting another of the user's
// sessions must leave this client signed in. An expiry date in the past makes the browser drop
// both cookies, and the empty list replaces the fallback value.
Response endedSession(const SandboxServices& services, bool current) {
  auto response = Response::empty(http::status::no_content);
  if (current) {
    setSessionCookies(response, services.auth.cookieName(), "deleted", "Thu, 01 Jan 1970 00:00:01 GMT");
    response.headers.emplace_back("X-Fallback-Cookies", "[]");
  }
  return response;
}

}  // namespace

// The handlers keep a reference to `services`, which must therefore outlive the router.
void addAccountRoutes(Router& router, const SandboxServices& services) {
  const auto route = [&](http::verb method, std::string_view path, AppwriteHandler handler) {
    router.add(method, path, appwriteRoute(services, std::move(handler)));
  };
  route(http::verb::post, "/v1/account", [&services](Request& request, const std::optional<Caller>&) {
    return createAccount(services, request);
  });
  route(http::verb::get, "/v1/account", [&services](Request&, const std::optional<Caller>& caller) {
    return Response::json(http::status::ok, userModel(currentUser(services, caller)));
  });
  route(http::verb::patch, "/v1/account/name",
        [&services](Request& request, const std::optional<Caller>& caller) {
          // Checked before the body is read, so a guest gets the scope error whatever the request
          // contains.
          const auto& who = signedIn(caller);
          const auto name = textParam(appwriteBody(request), "name");
          return Response::json(http::status::ok, userModel(services.accounts.rename(who.userId, name)));
        });
  // Both paths share one handler, and with it the same abuse-limit key, so switching paths gains
  // no extra attempts.
  for (const auto* path : {"/v1/account/sessions/email", "/v1/account/sessions"})
    route(http::verb::post, path, [&services](Request& request, const std::optional<Caller>& caller) {
      return createEmailSession(services, request, caller);
    });
  for (const auto* path : {"/v1/account/jwts", "/v1/account/jwt"})
    route(http::verb::post, path, [&services](Request&, const std::optional<Caller>& caller) {
      if (!caller) throw guestMissingScope();
      // A token is made from a session, not from another token.
      if (caller->viaJwt) throw sessionNotFound();
      return Response::json(http::status::created,
                            Json{{"jwt", services.jwts.issue(caller->userId, caller->sessionId)}});
    });
  route(http::verb::delete_, "/v1/account/sessions/{sessionId}",
        [&services](Request& request, const std::optional<Caller>& caller) {
          const auto& who = signedIn(caller);
          const auto& requested = request.param("sessionId");
          // "current" stands for the caller's own session id. Comparing the resolved id below
          // means that naming that session by its real id clears the cookies as well.
          const auto sessionId = requested == "current" ? who.sessionId : requested;
          if (!services.accounts.deleteSession(who.userId, sessionId)) throw sessionNotFound();
          return endedSession(services, sessionId == who.sessionId);
        });
  route(http::verb::delete_, "/v1/account/sessions",
        [&services](Request&, const std::optional<Caller>& caller) {
          services.accounts.deleteSessions(signedIn(caller).userId);
          // The caller's own session is among those deleted, so the cookies are always cleared.
          return endedSession(services, true);
        });
}

}  // namespace tavrel::sandbox
