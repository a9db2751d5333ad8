/*
 * Keeps a list of offset and length pairs sorted so that lookups can use binary search; add
 * maintains the order that at relies on.
 */
#include "core/tabular/csv/cell_span.hpp"

#include <algorithm>

namespace tavrel::tabular {

namespace {

using Entry = std::pair<std::uint32_t, std::uint32_t>;

bool offsetBefore(const Entry& entry, std::uint32_t offset) {
  return entry.first < offset;
}

}  // namespace

void LongSpanLengths::add(std::uint32_t offset, std::uint32_t length) {
  // Spans mostly come in the order of their offsets: the common case appends.
  if (lengths_.empty() || lengths_.back().first < offset) {
    lengths_.emplace_back(offset, length);
    return;
  }
  // The last offset is not below `offset` here, so lower_bound finds an entry and `at` can be
  // dereferenced.
  const auto at = std::lower_bound(lengths_.begin(), lengths_.end(), offset, offsetBefore);
  if (at->first == offset)
    at->second = length;
  else
    lengths_.emplace(at, offset, length);
}

std::uint32_t LongSpanLengths::at(std::uint32_t offset) const {
  const auto found = std::lower_bound(lengths_.begin(), lengths_.end(), offset, offsetBefore);
  return found != lengths_.end() && found->first == offset ? found->second : 0;
}

void LongSpanLengths::merge(const LongSpanLengths& later, std::uint32_t from, std::uint32_t shift) {
  // With `from` 100 and `shift` 50, offset 120 becomes 170 and 80 stays; on equal offsets the
  // length from `later` wins.
  for (const auto& [offset, length] : later.lengths_) add(offset >= from ? offset + shift : offset, length);
}

}  // namespace tavrel::tabular
