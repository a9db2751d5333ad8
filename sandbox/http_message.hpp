#pragma once
// One HTTP request as the handlers see it, and the answer they give: at once, cut short, or
// streamed piece by piece.
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/asio.hpp"
#include "sandbox/json.hpp"

namespace tavrel::sandbox {

namespace http = boost::beast::http;

// Decodes %XX escapes (malformed ones stay as they are); `plusIsSpace` for form-encoded queries.
std::string percentDecode(std::string_view text, bool plusIsSpace);

class Request {
 public:
  explicit Request(http::request<http::string_body> message);

  http::verb method() const { return message_.method(); }
  std::string_view methodName() const { return message_.method_string(); }
  // The path as sent, without query or fragment.
  const std::string& path() const { return path_; }
  const std::string& body() const { return message_.body(); }
  unsigned version() const { return message_.version(); }
  bool keepAlive() const { return message_.keep_alive(); }
  // The header's value, empty when it is absent.
  std::string_view header(std::string_view name) const;

  // Decoded query parameters in the order sent.
  const std::vector<std::pair<std::string, std::string>>& queryParams() const { return query_; }
  std::optional<std::string> query(std::string_view name) const;

  // Decoded path parameters of the matched route, e.g. "id" for "/reports/{id}".
  const std::string& param(const std::string& name) const;
  void setParams(std::map<std::string, std::string> params) { params_ = std::move(params); }

 private:
  http::request<http::string_body> message_;
  std::string path_;
  std::vector<std::pair<std::string, std::string>> query_;
  std::map<std::string, std::string> params_;
};

// The sink of a streamed answer: each write goes out as one chunk, at once.
class ResponseStream {
 public:
  virtual ~ResponseStream() = default;
  // Throws boost::system::system_error when the peer has gone.
  virtual Task<void> write(std::string_view data) = 0;
};

struct Response {
  http::status status = http::status::ok;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When set, the headers announce the whole body but only this many bytes of it are sent
  // before the connection is closed.
  std::optional<std::size_t> cutAfterBytes;
  // When set, the body is sent with chunked transfer encoding as this producer writes it.
  std::function<Task<void>(ResponseStream&)> stream;

  // Replaces every header of that name (case-insensitive).
  void setHeader(std::string_view name, std::string value);

  static Response json(http::status status, const Json& body);
  static Response text(http::status status, std::string body, std::string contentType);
  static Response empty(http::status status);
  static Response streaming(http::status status, std::string contentType,
                            std::function<Task<void>(ResponseStream&)> producer);
};

}  // namespace tavrel::sandbox
