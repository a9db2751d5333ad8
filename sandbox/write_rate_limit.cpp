/*
 * Keeps a countdown per collection id, loaded from JSON and used up by each write. Loading checks
 * all its input before it changes the map, and counting removes a countdown once it is spent, so a
 * stored one has at least one refusal left.
 */
#include "sandbox/write_rate_limit.hpp"

#include <stdexcept>

namespace tavrel::sandbox {
namespace {

std::size_t countOf(const Json& limit, const char* name, std::size_t fallback) {
  const auto it = limit.find(name);
  if (it == limit.end() || it->is_null()) return fallback;
  if (!it->is_number_integer() || it->get<std::int64_t>() < 0)
    throw std::invalid_argument(std::string(name) + " must be a whole number of 0 or more");
  return it->get<std::size_t>();
}

}  // namespace

void WriteRateLimit::set(const Json& limit) {
  if (!limit.is_object()) throw std::invalid_argument("the limit must be an object");
  const auto collection = limit.value("collection", Json());
  if (!collection.is_string() || collection.get<std::string>().empty())
    throw std::invalid_argument("collection must be a collection id");
  const Limit parsed{countOf(limit, "after", 0), countOf(limit, "refused", 1)};
  if (parsed.refused == 0) {
    limits_.erase(collection.get<std::string>());
  } else {
    limits_[collection.get<std::string>()] = parsed;
  }
}

// With after 1 and refused 2, four calls return false, true, true, false: the third erases the
// entry, so the fourth finds none.
bool WriteRateLimit::refuses(const std::string& collection) {
  const auto it = limits_.find(collection);
  if (it == limits_.end()) return false;
  auto& limit = it->second;
  if (limit.after > 0) {
    --limit.after;
    return false;
  }
  if (--limit.refused == 0) limits_.erase(it);
  return true;
}

}  // namespace tavrel::sandbox
