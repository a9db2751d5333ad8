#pragma once
#include <optional>
#include <string>

#include "core/base/json_text.hpp"
#include "core/platform/clock.hpp"
#include "core/services/api_error.hpp"
#include "core/services/http_types.hpp"
#include "core/services/routed_fetch.hpp"

namespace tavrel {

class AccountService;

struct RequestOptions {
  std::string method = "GET";
  HttpHeaders headers;
  RequestBody body;  // kept for the retry on 401, never copied
};

// The client of the Tavrel API: attaches the user's credential (a JWT from the account service,
// cached 300000 ms), retries once on 401 with a fresh one, and turns every failure into ApiError.
class ServiceClient {
 public:
  static constexpr std::int64_t kCredentialLifetimeMs = 300000;

  ServiceClient(std::string apiUrl, Clock& clock, RoutedFetch& fetch, AccountService& account)
      : apiUrl_(std::move(apiUrl)), clock_(clock), fetch_(fetch), account_(account) {}

  const std::string& apiUrl() const { return apiUrl_; }
  RoutedFetch& routedFetch() { return fetch_; }

  // The credential header set, or an empty set when no token can be had.
  Task<HttpHeaders> getAuthHeader(bool force = false);
  void clearAuthCache() { cached_.reset(); }
  // Why the last token could not be created, when the account service was unreachable or failed
  // itself (not when there is simply no session): a 401 that follows is its doing.
  const std::optional<ApiError>& tokenFailure() const { return tokenFailure_; }

  // The decoded JSON body, or null for 204; a success body that is not JSON gives {}.
  Task<json> apiRequest(std::string path, RequestOptions options = {}, bool retried = false);
  Task<json> apiGet(std::string path);
  Task<json> apiPost(std::string path, std::optional<json> body = std::nullopt);
  Task<json> apiPut(std::string path, std::optional<json> body = std::nullopt);
  Task<json> apiDelete(std::string path);

 private:
  struct CachedCredential {
    HttpHeaders headers;
    std::int64_t obtainedAtMs;
  };

  std::string apiUrl_;
  Clock& clock_;
  RoutedFetch& fetch_;
  AccountService& account_;
  std::optional<CachedCredential> cached_;
  std::optional<ApiError> tokenFailure_;
};

}  // namespace tavrel
