/*
 * Builds query strings by encoding names and values byte by byte, so UTF-8 é (C3 A9) becomes
 * %C3%A9.
 */
#include "core/services/url_encoding.hpp"

#include <cctype>

namespace tavrel {

std::string percentEncode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  static constexpr std::string_view unreserved = "-_.!~*'()";
  std::string out;
  out.reserve(text.size());
  // Unsigned bytes keep std::isalnum defined and the hex index within 0 to 15 for values above
  // 127.
  for (unsigned char c : text) {
    if (std::isalnum(c) || unreserved.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string buildQuery(const std::vector<std::pair<std::string, std::string>>& parameters) {
  std::string query;
  for (const auto& [name, value] : parameters) {
    if (!query.empty()) query += '&';
    query += percentEncode(name);
    query += '=';
    query += percentEncode(value);
  }
  return query;
}

}  // namespace tavrel
