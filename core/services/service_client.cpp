/*
 * Turns verb helpers into JSON requests that carry a short-lived credential, and turns the answers
 * into decoded JSON or an ApiError. The helpers lead to apiRequest, which asks getAuthHeader for
 * the credential, sends through RoutedFetch and reads the answer's text before judging its status.
 * Calls on one client share the cached credential and the last token failure, so a failure
 * recorded while fetching a token can later be thrown in place of a plain 401.
 */
#include "core/services/service_client.hpp"

#include <boost/asio/this_coro.hpp>

#include "core/services/account_service.hpp"
#include "core/services/failure_text.hpp"
#include "core/services/request_timeouts.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kUnreachable =
    "Cannot reach the Tavrel API. Check your connection or the API CORS allowlist.";
constexpr std::string_view kTimedOut = "The Tavrel API did not answer in time. Try again.";

}  // namespace

Task<HttpHeaders> ServiceClient::getAuthHeader(bool force) {
  // Counted with the machine's sleep: the service's clock runs on while a laptop is closed.
  if (!force && cached_ && clock_.sinceBootMs() - cached_->obtainedAtMs < kCredentialLifetimeMs)
    co_return cached_->headers;
  // Only ApiError is absorbed here. The cancellation check stands after the handler because C++
  // allows no co_await inside a catch block.
  try {
    auto token = co_await account_.createJwt();
    HttpHeaders headers{{"X-Appwrite-JWT", std::move(token)}};
    // The age counts from the token's arrival: at 299999 ms it is still reused, at 300000 ms a new
    // one is requested.
    cached_ = CachedCredential{headers, clock_.sinceBootMs()};
    tokenFailure_.reset();
    co_return headers;
  } catch (const ApiError& e) {
    // No session or no connection: send the request without a credential.
    if (e.status == 0 || e.status >= 500)
      tokenFailure_ = e;
    else
      tokenFailure_.reset();
  }
  // A cancelled task ends here instead of going on without a credential: its caller may belong to
  // a page that is already gone.
  if ((co_await asio::this_coro::cancellation_state).cancelled() != asio::cancellation_type::none)
    throw boost::system::system_error(asio::error::operation_aborted);
  co_return HttpHeaders{};
}

Task<json> ServiceClient::apiRequest(std::string path, RequestOptions options, bool retried) {
  HttpRequest request;
  request.method = options.method;
  request.url = apiUrl_ + path;
  // The request takes copies, because a 401 needs `path` and `options` whole for the second run.
  request.body = options.body;
  request.credentials = "include";
  request.timeouts = callTimeouts(request.body);
  request.headers.push_back({"Content-Type", "application/json"});
  for (auto& header : co_await getAuthHeader(retried)) setHeader(request.headers, header.name, header.value);
  for (auto& header : options.headers) setHeader(request.headers, header.name, header.value);

  HttpResponse response;
  std::string body;
  // Reading the body stays inside the try, so an HttpError raised midway also becomes an ApiError
  // with status 0.
  try {
    response = co_await fetch_.fetch(std::move(request));
    body = co_await readAll(response);
  } catch (const HttpError& e) {
    if (e.kind() == HttpError::Kind::TimedOut) throw ApiError(std::string(kTimedOut), 0, "TIMEOUT");
    throw ApiError(noAnswerText(e, "the Tavrel API", kUnreachable), 0, "NETWORK");
  }

  // Passing true forces a new token and rules out a third attempt: a second 401 falls through to
  // the errors below.
  if (response.status == 401 && !retried) {
    clearAuthCache();
    co_return co_await apiRequest(std::move(path), std::move(options), true);
  }
  // Refused for want of a credential the account service failed to give: that failure is the cause.
  if (response.status == 401 && tokenFailure_) throw *tokenFailure_;
  if (!response.ok()) {
    auto error = parseJsonObjectOrEmpty(body);
    auto message = stringField(error, "error");
    if (!message) message = stringField(error, "message");
    std::optional<std::string> code;
    // An integer code becomes text (429 gives "429"); types other than string and integer leave it
    // unset.
    if (auto it = error.find("code"); it != error.end()) {
      if (it->is_string())
        code = it->get<std::string>();
      else if (it->is_number_integer())
        code = std::to_string(it->get<long long>());
    }
    throw ApiError(
        message ? shortErrorText(*message) : "Request failed (" + std::to_string(response.status) + ")",
        response.status, std::move(code));
  }
  if (response.status == 204) co_return json();
  auto decoded = parseJson(body);
  co_return decoded ? std::move(*decoded) : json::object();
}

Task<json> ServiceClient::apiGet(std::string path) {
  return apiRequest(std::move(path));
}

// Without a value no body is set, whereas a JSON null counts as a value and is serialized.
Task<json> ServiceClient::apiPost(std::string path, std::optional<json> body) {
  RequestOptions options{.method = "POST"};
  if (body) options.body = requestBody(toJsonText(*body));
  return apiRequest(std::move(path), std::move(options));
}

Task<json> ServiceClient::apiPut(std::string path, std::optional<json> body) {
  RequestOptions options{.method = "PUT"};
  if (body) options.body = requestBody(toJsonText(*body));
  return apiRequest(std::move(path), std::move(options));
}

Task<json> ServiceClient::apiDelete(std::string path) {
  return apiRequest(std::move(path), RequestOptions{.method = "DELETE"});
}

}  // namespace tavrel
