#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/asio.hpp"

namespace tavrel {

struct HttpHeader {
  std::string name;
  std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

// Case-insensitive lookup of the first header called `name`.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name);
// Replaces every header called `name` (case-insensitively) by one with `value`.
void setHeader(HttpHeaders& headers, std::string name, std::string value);
// Removes every header called `name` (case-insensitively).
void removeHeader(HttpHeaders& headers, std::string_view name);

// A request body, built once and shared read-only by every transport and retry that sends it:
// an upload's body can be tens of MiB. Null means no body.
using RequestBody = std::shared_ptr<const std::string>;
inline RequestBody requestBody(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

// How long an exchange may take, each limit measured on the core's Clock; zero: no limit.
struct HttpTimeouts {
  std::chrono::milliseconds total{0};  // from sending to the body's end
  std::chrono::milliseconds head{0};   // from sending until the status and headers are known
  std::chrono::milliseconds idle{0};   // waiting for the next piece of the body
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  RequestBody body;
  // The web view's credentials mode ("include", "same-origin", "omit"); the HTTP service
  // ignores it, the view's own fetch honours it.
  std::string credentials;
  HttpTimeouts timeouts;  // kept by RoutedFetch, whichever transport carries the request
};

// A response body read chunk by chunk as the bytes arrive. read() yields the next chunk, or
// nothing at the end; it throws HttpError when the transfer fails or is cancelled. Reading
// honours the awaiting coroutine's cancellation slot.
class HttpBody {
 public:
  virtual ~HttpBody() = default;
  virtual Task<std::optional<std::string>> read() = 0;
  virtual void cancel() = 0;
};

struct HttpResponse {
  int status = 0;
  std::string statusText;
  std::string url;  // the final URL, after redirects
  HttpHeaders headers;
  std::shared_ptr<HttpBody> body;  // null for 101, 103, 204, 205 and 304

  std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
  bool ok() const { return status >= 200 && status <= 299; }
};

// Reads the whole body (empty when there is none); fails with HttpError past `limit` bytes.
Task<std::string> readAll(HttpResponse& response, std::size_t limit = 64u << 20);

class HttpError : public std::runtime_error {
 public:
  // Untrusted: the server's TLS certificate is not trusted (a network failure with a cause the
  // user can act on). TimedOut: the exchange ran past one of the request's limits.
  enum class Kind { Refused, Network, Cancelled, TooLarge, Untrusted, TimedOut };
  HttpError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

inline constexpr std::string_view kRequestCancelled = "Request cancelled";
inline constexpr std::string_view kRequestTimedOut = "The service did not answer in time";

// Anything that can carry a request: the HTTP service, the web view's own fetch.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Completes once the status and headers are known; the body follows through response.body.
  // Throws HttpError; a cancelled request fails with kRequestCancelled.
  virtual Task<HttpResponse> send(HttpRequest request) = 0;
};

}  // namespace tavrel
