/*
 * Turns each account or document operation into one HTTP request and a JSON answer, with `call` as
 * the path they share: it adds the headers, sends, reads the body and maps failures to ApiError.
 * The session is not held in memory. `call` loads it from the credential store for each request,
 * and `keepFallback` updates it from successful answers. The public methods only shape paths and
 * bodies, and a few add a second attempt.
 */
#include "core/services/account_service.hpp"

#include "core/services/failure_text.hpp"
#include "core/services/request_timeouts.hpp"
#include "core/services/url_encoding.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kUnreachable = "Cannot reach the account service. Check your connection.";
constexpr std::string_view kTimedOut = "The account service did not answer in time. Try again.";
// 32u << 20 is 33,554,432 bytes (32 MiB), the limit handed to `readAll` for one answer.
constexpr std::size_t kMaxBody = 32u << 20;

}  // namespace

// Returns a JSON object or throws, so callers may look up fields without checking the type first.
// `path` is appended to the endpoint as it stands, so callers encode its variable parts
// themselves.
Task<json> AccountService::call(std::string method, std::string path, std::optional<json> body) {
  HttpRequest request;
  request.method = std::move(method);
  request.url = options_.endpoint + path;
  request.credentials = "include";
  // With no stored session the fallback header still goes out, carrying "1".
  request.headers = {
      {"X-Appwrite-Project", options_.projectId},
      {"X-Appwrite-Response-Format", "1.5.0"},
      {"X-Fallback-Cookies", credentials_.load(kFallbackName).value_or("1")},
  };
  if (body) {
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = requestBody(toJsonText(*body));
  }
  // Must follow the body's assignment, because the timeouts are worked out from it, and precede
  // the move of `request` into `fetch`.
  request.timeouts = callTimeouts(request.body);

  HttpResponse response;
  std::string text;
  // Reading the body is inside the try as well, since a connection can still fail or time out
  // after the status and headers have arrived.
  try {
    response = co_await fetch_.fetch(std::move(request));
    text = co_await readAll(response, kMaxBody);
  } catch (const HttpError& e) {
    if (e.kind() == HttpError::Kind::TooLarge)
      throw ApiError("The account service answered too much", 0, "NETWORK");
    if (e.kind() == HttpError::Kind::TimedOut) throw ApiError(std::string(kTimedOut), 0, "TIMEOUT");
    throw ApiError(noAnswerText(e, "the account service", kUnreachable), 0, "NETWORK");
  }

  if (!response.ok()) {
    const auto status = std::to_string(response.status);
    auto decoded = parseJson(text);
    // A proxy or gateway in front of the service answers with a page of its own, not an error record.
    if (!decoded || !decoded->is_object())
      throw ApiError("The account service answered with an error page (" + status + ")", response.status);
    auto message = stringField(*decoded, "message");
    throw ApiError(
        message && !message->empty() ? shortErrorText(*message) : "Request failed (" + status + ")",
        response.status, stringField(*decoded, "type"));
  }
  // Reached only for a successful status, so an error answer leaves the stored session as it was.
  keepFallback(response);
  // An answer without content becomes {}, which keeps the promise of an object for calls such as
  // the DELETE of a session.
  if (response.status == 204 || text.empty()) co_return json::object();
  auto decoded = parseJson(text);
  if (!decoded || !decoded->is_object())
    throw ApiError("The account service sent an answer that could not be read", response.status,
                   "INVALID_RESPONSE");
  co_return std::move(*decoded);
}

// Brings the stored session in line with the answer's header. A missing, empty or unparsable
// header changes nothing. An array or {} removes the stored value, a filled object is saved as the
// exact text received, and other JSON such as a number is ignored.
void AccountService::keepFallback(const HttpResponse& response) {
  auto fallback = response.header("X-Fallback-Cookies");
  if (!fallback || fallback->empty()) return;
  auto decoded = parseJson(*fallback);
  if (!decoded) return;
  // Sign-out answers "[]": the session is gone.
  if (decoded->is_array() || (decoded->is_object() && decoded->empty())) {
    credentials_.remove(kFallbackName);
  } else if (decoded->is_object()) {
    credentials_.save(kFallbackName, *fallback);
  }
}

// Each id is encoded before joining, so only the separators written here divide the path: database
// "main" and collection "notes" give /databases/main/collections/notes/documents.
std::string AccountService::documentsPath(const std::string& collection) const {
  return "/databases/" + percentEncode(options_.databaseId) + "/collections/" + percentEncode(collection) +
         "/documents";
}

Task<json> AccountService::getAccount() {
  // When the core carries the calls a session exists only as the stored fallback: without one
  // the server's answer is known, and the first screen need not wait for a round trip.
  if (fetch_.hasCoreHttp() && !credentials_.load(kFallbackName))
    throw ApiError("User (role: guests) missing scope (account)", 401, "general_unauthorized_scope");
  co_return co_await call("GET", "/account", std::nullopt);
}

// Tries the plural path first and falls back to the singular one. The member flag remembers the
// outcome, so later calls on this object go straight to the singular path and save a request.
Task<std::string> AccountService::createJwt() {
  json answer;
  bool singularPath = onlySingularJwtPath_;
  if (!singularPath) {
    try {
      answer = co_await call("POST", "/account/jwts", std::nullopt);
    } catch (const ApiError& e) {
      // Servers before 1.6 know only the singular path; the server stays the same for the run.
      if (e.status != 404 || e.code != "general_route_not_found") throw;
      // C++ allows no co_await inside a catch handler, so the handler only sets the flags and the
      // second request is made after it.
      singularPath = onlySingularJwtPath_ = true;
    }
  }
  if (singularPath) answer = co_await call("POST", "/account/jwt", std::nullopt);
  auto jwt = stringField(answer, "jwt");
  if (!jwt || jwt->empty()) throw ApiError("The account service sent no token", 0, "INVALID_RESPONSE");
  co_return *jwt;
}

// Signs in, and if the server reports an existing session, ends that one and tries once more. A
// failure of the second attempt goes to the caller. `body` is copied into the first call because
// the second needs it again.
Task<json> AccountService::createEmailPasswordSession(std::string email, std::string password) {
  json body = json::object();
  body["email"] = std::move(email);
  body["password"] = std::move(password);
  try {
    co_return co_await call("POST", "/account/sessions/email", body);
  } catch (const ApiError& e) {
    if (e.code != "user_session_already_exists") throw;
  }
  // A session is still attached (another account, or an old one): end it and sign in afresh.
  try {
    co_await deleteCurrentSession();
  } catch (const ApiError&) {
  }
  // Needed even when the deletion failed: that error is swallowed, and without this line the next
  // request would carry the old session again.
  credentials_.remove(kFallbackName);
  co_return co_await call("POST", "/account/sessions/email", body);
}

Task<void> AccountService::deleteCurrentSession() {
  co_await call("DELETE", "/account/sessions/current", std::nullopt);
  // Runs only when the server accepted the deletion. If `call` throws, the stored session remains
  // and the caller may drop it with `forgetSession`.
  credentials_.remove(kFallbackName);
}

Task<json> AccountService::updateName(std::string name) {
  json body = json::object();
  body["name"] = std::move(name);
  co_return co_await call("PATCH", "/account/name", std::move(body));
}

Task<json> AccountService::listDocuments(std::string collection, std::vector<std::string> queries) {
  std::vector<std::pair<std::string, std::string>> parameters;
  // The parameter names carry the index: two queries become queries[0] and queries[1], in the
  // order given.
  for (std::size_t i = 0; i < queries.size(); ++i)
    parameters.emplace_back("queries[" + std::to_string(i) + "]", std::move(queries[i]));
  auto path = documentsPath(collection);
  if (!parameters.empty()) path += "?" + buildQuery(parameters);
  auto list = co_await call("GET", std::move(path), std::nullopt);
  // Callers can iterate over `documents` without a check, since a missing or mistyped field is
  // replaced by an empty array.
  if (!list.contains("documents") || !list["documents"].is_array()) list["documents"] = json::array();
  co_return list;
}

Task<json> AccountService::createDocument(std::string collection, std::string documentId, json data) {
  json body = json::object();
  body["documentId"] = std::move(documentId);
  body["data"] = std::move(data);
  co_return co_await call("POST", documentsPath(collection), std::move(body));
}

Task<json> AccountService::getDocument(std::string collection, std::string documentId) {
  co_return co_await call("GET", documentsPath(collection) + "/" + percentEncode(documentId), std::nullopt);
}

Task<json> AccountService::updateDocument(std::string collection, std::string documentId, json data) {
  json body = json::object();
  body["data"] = std::move(data);
  co_return co_await call("PATCH", documentsPath(collection) + "/" + percentEncode(documentId),
                          std::move(body));
}

}  // namespace tavrel
