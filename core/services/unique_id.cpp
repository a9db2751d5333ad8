/*
 * Formats one clock reading and 28 random bits as fixed-width hex: 1700000000123 ms gives
 * 6553f1000007b, followed by the random digits.
 */
#include "core/services/unique_id.hpp"

#include <cstdio>

namespace tavrel {

std::string uniqueId(const Clock& clock, std::mt19937_64& random) {
  const auto now = clock.nowMs();
  char id[32];
  std::snprintf(id, sizeof id, "%08llx%05llx%07llx", static_cast<unsigned long long>(now / 1000),
                static_cast<unsigned long long>(now % 1000),
                static_cast<unsigned long long>(random() & 0xFFFFFFFull));
  return id;
}

}  // namespace tavrel
