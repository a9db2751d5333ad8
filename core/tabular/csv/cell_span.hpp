#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace tavrel::tabular {

// Where a cell's text lies, in six bytes: a 32-bit offset and a 16-bit length. A table holds
// millions of these, and few cells reach 64 KiB, so the length of one that does is kept by its
// table (see LongSpanLengths) and the span only says that it is long.
class CellSpan {
 public:
  static constexpr std::uint32_t kLongLength = 0xFFFF;

  constexpr CellSpan() = default;
  // A length of kLongLength or more is recorded as long.
  constexpr CellSpan(std::uint32_t offset, std::uint32_t length)
      : offsetLow_(static_cast<std::uint16_t>(offset)),
        offsetHigh_(static_cast<std::uint16_t>(offset >> 16)),
        length_(static_cast<std::uint16_t>(length < kLongLength ? length : kLongLength)) {}

  constexpr std::uint32_t offset() const { return offsetLow_ | std::uint32_t{offsetHigh_} << 16; }
  constexpr void setOffset(std::uint32_t offset) { *this = CellSpan(offset, length_); }
  constexpr bool empty() const { return length_ == 0; }
  constexpr bool isLong() const { return length_ == kLongLength; }
  // The length when the span is not long.
  constexpr std::uint32_t shortLength() const { return length_; }

 private:
  std::uint16_t offsetLow_ = 0, offsetHigh_ = 0, length_ = 0;
};
static_assert(sizeof(CellSpan) == 6);

// The lengths of a table's long spans, by offset: the long spans of one table that start at
// the same offset are the same text (one shared string shown by several cells, say). There
// are few of them (each stands for 64 KiB of text or more), so they are kept sorted in a list.
class LongSpanLengths {
 public:
  // Records a span of kLongLength bytes or more. One added later at the same offset replaces
  // it: a reader that drops cells and reuses their room adds the span that took it over.
  void add(std::uint32_t offset, std::uint32_t length);
  // The length of the long span at `offset` (0 if none was added there).
  std::uint32_t at(std::uint32_t offset) const;
  // Those of `later`, their offsets from `from` on moved up by `shift`.
  void merge(const LongSpanLengths& later, std::uint32_t from, std::uint32_t shift);

 private:
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lengths_;  // (offset, length), by offset
};

}  // namespace tavrel::tabular
