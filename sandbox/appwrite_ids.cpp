/*
 * Makes and checks ids. resolveId looks for "unique()" before it validates, because the
 * parentheses would fail isValidId.
 */
#include "sandbox/appwrite_ids.hpp"

#include <cstdio>

#include "sandbox/appwrite_error.hpp"
#include "sandbox/secrets.hpp"

namespace tavrel::sandbox {

std::string uniqueId(const Clock& clock) {
  const auto ms = clock.nowMs();
  // Eight hex digits of seconds and five of microseconds: 1700000000123 ms gives 6553f100 and
  // 123000 as 1e078. The largest second part, 999000, is f3e58, so five digits suffice, and the 13
  // characters and their end fit in 16.
  char head[16];
  std::snprintf(head, sizeof head, "%08llx%05llx", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>((ms % 1000) * 1000));
  return std::string(head) + hexText(randomBytes(4)).substr(0, 7);
}

bool isValidId(std::string_view id) {
  if (id.empty() || id.size() > 36) return false;
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  // The first character is held to a stricter rule than the rest: "a-1" passes, "-a1" does not.
  if (!plain(id.front())) return false;
  for (char c : id)
    if (!plain(c) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

std::string resolveId(std::string_view requested, const std::string& param, const Clock& clock) {
  if (requested == "unique()") return uniqueId(clock);
  if (!isValidId(requested))
    throw invalidArgument(
        "Invalid `" + param +
        "` param: Parameter must contain at most 36 chars. Valid chars are a-z, A-Z, 0-9, period, "
        "hyphen, and underscore. Can't start with a special char");
  return std::string(requested);
}

}  // namespace tavrel::sandbox
