/*
 * Looks up, replaces and removes headers without regard to case, as HTTP header names require, and
 * gathers a response body into one string up to a limit.
 */
#include "core/services/http_types.hpp"

#include <algorithm>
#include <cctype>

namespace tavrel {
namespace {
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal would otherwise read past the end of a shorter
  // `b`.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
  for (const auto& h : headers)
    if (equalsIgnoreCase(h.name, name)) return h.value;
  return std::nullopt;
}

void setHeader(HttpHeaders& headers, std::string name, std::string value) {
  // Removing every spelling first leaves exactly one header: setting "accept" also replaces
  // "Accept".
  removeHeader(headers, name);
  headers.push_back({std::move(name), std::move(value)});
}

void removeHeader(HttpHeaders& headers, std::string_view name) {
  std::erase_if(headers, [&](const HttpHeader& h) { return equalsIgnoreCase(h.name, name); });
}

Task<std::string> readAll(HttpResponse& response, std::size_t limit) {
  std::string all;
  if (!response.body) co_return all;
  while (auto chunk = co_await response.body->read()) {
    // Checked before appending, so `all` does not grow past the limit. With a limit of 10, chunks
    // of 6 and 4 bytes pass; 6 and 5 cancel the body and throw.
    if (all.size() + chunk->size() > limit) {
      response.body->cancel();
      throw HttpError(HttpError::Kind::TooLarge, "Response too large");
    }
    all += *chunk;
  }
  co_return all;
}

}  // namespace tavrel
