/*
 * Splits a parsed HTTP request into a path, kept as sent, and a list of decoded query pairs, and
 * builds the kinds of answer a handler can return. The constructor does the splitting once, and
 * the later lookups only search what it stored. The factories fill a plain Response; the server
 * decides how to send it from the fields that are set, looking at `cutAfterBytes` first, then
 * `stream`, then `body`.
 */
#include "sandbox/http_message.hpp"

#include <boost/beast/core/string.hpp>

namespace tavrel::sandbox {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits on & and = before decoding, so an escaped %26 or %3D stays inside its name or value.
// "a=1&&b&c=x=y" gives (a, 1), (b, empty) and (c, x=y): empty pieces are skipped and only the
// first = separates.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> params;
  while (!query.empty()) {
    const auto end = query.find('&');
    const auto pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
    if (pair.empty()) continue;
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos)
      params.emplace_back(percentDecode(pair, true), "");
    else
      params.emplace_back(percentDecode(pair.substr(0, equals), true),
                          percentDecode(pair.substr(equals + 1), true));
  }
  return params;
}

}  // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must exist: in "%41" i + 2 is 2 and the size 3, so it becomes 4 * 16 + 1 = 65,
    // 'A'. "%4" falls through and is copied.
    if (c == '%' && i + 2 < text.size()) {
      const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

Request::Request(http::request<http::string_body> message) : message_(std::move(message)) {
  const std::string_view target = message_.target();
  const auto queryStart = target.find('?');
  // npos is the largest size_t, so min picks the mark that comes first, or the whole target when
  // there is neither.
  path_ = std::string(target.substr(0, std::min(queryStart, target.find('#'))));
  if (queryStart != std::string_view::npos) {
    auto query = target.substr(queryStart + 1);
    query = query.substr(0, query.find('#'));
    query_ = parseQuery(query);
  }
}

std::string_view Request::header(std::string_view name) const {
  const auto it = message_.find(name);
  return it == message_.end() ? std::string_view{} : std::string_view(it->value());
}

// The first value wins when a name is repeated. A parameter sent without a value gives an empty
// string, an absent one nullopt.
std::optional<std::string> Request::query(std::string_view name) const {
  for (const auto& [key, value] : query_)
    if (key == name) return value;
  return std::nullopt;
}

const std::string& Request::param(const std::string& name) const {
  // Gives an absent name something that outlives the call, as the result is a reference.
  static const std::string none;
  const auto it = params_.find(name);
  return it == params_.end() ? none : it->second;
}

void Response::setHeader(std::string_view name, std::string value) {
  std::erase_if(headers, [&](const auto& h) { return boost::beast::iequals(h.first, name); });
  headers.emplace_back(std::string(name), std::move(value));
}

Response Response::json(http::status status, const Json& body) {
  return text(status, toText(body), "application/json; charset=UTF-8");
}

Response Response::text(http::status status, std::string body, std::string contentType) {
  Response response;
  response.status = status;
  response.body = std::move(body);
  response.headers.emplace_back("Content-Type", std::move(contentType));
  return response;
}

Response Response::empty(http::status status) {
  Response response;
  response.status = status;
  return response;
}

Response Response::streaming(http::status status, std::string contentType,
                             std::function<Task<void>(ResponseStream&)> producer) {
  Response response;
  response.status = status;
  response.headers.emplace_back("Content-Type", std::move(contentType));
  response.stream = std::move(producer);
  return response;
}

}  // namespace tavrel::sandbox
