#include "core/tabular/csv/delimited_text.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/white_space.hpp"

namespace tavrel::tabular {

namespace {

constexpr std::size_t kMaxText = INT32_MAX;
constexpr std::size_t kBlock = 64;
constexpr std::size_t kEstimateSample = 64 * 1024;

std::string_view firstNonBlankLine(std::string_view text) {
  while (!text.empty()) {
    const std::size_t lineFeed = text.find('\n');
    std::string_view line = text.substr(0, lineFeed);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!isBlank(line)) return line;
    if (lineFeed == std::string_view::npos) break;
    text.remove_prefix(lineFeed + 1);
  }
  return {};
}

// One bit per byte of a 64-byte block, for each character that matters to the parser.
struct BlockMasks {
  std::uint64_t quotes = 0, delimiters = 0, lineFeeds = 0, returns = 0;
};

BlockMasks masksOf(const char* block, char delimiter) {
  BlockMasks masks;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), lineFeed = _mm_set1_epi8('\n'), ret = _mm_set1_epi8('\r'),
                delim = _mm_set1_epi8(delimiter);
  for (std::size_t part = 0; part < kBlock / 16; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + part * 16));
    const auto bits = [&](__m128i c) {
      return static_cast<std::uint64_t>(
                 static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, c))))
             << (part * 16);
    };
    masks.quotes |= bits(quote);
    masks.delimiters |= bits(delim);
    masks.lineFeeds |= bits(lineFeed);
    masks.returns |= bits(ret);
  }
#else
  for (std::size_t at = 0; at < kBlock; ++at) {
    const std::uint64_t bit = std::uint64_t{1} << at;
    const char c = block[at];
    if (c == '"') masks.quotes |= bit;
    if (c == delimiter) masks.delimiters |= bit;
    if (c == '\n') masks.lineFeeds |= bit;
    if (c == '\r') masks.returns |= bit;
  }
#endif
  // Outside quotes a quote is never a delimiter, and the delimiter comes before line feeds and
  // carriage returns.
  if (delimiter == '"') masks.delimiters = 0;
  if (delimiter == '\n') masks.lineFeeds = 0;
  if (delimiter == '\r') masks.returns = 0;
  return masks;
}

// Bit i set when an odd number of bits at or below i are set: which bytes lie inside quotes.
std::uint64_t prefixXor(std::uint64_t bits) {
  for (int shift = 1; shift < 64; shift *= 2) bits ^= bits << shift;
  return bits;
}

}  // namespace

char detectDelimiter(std::string_view text) {
  const std::string_view sample = firstNonBlankLine(text);
  char best = ',';
  std::ptrdiff_t bestCount = 0;
  for (const char candidate : {',', '\t', ';', '|'}) {
    const std::ptrdiff_t count = std::count(sample.begin(), sample.end(), candidate);
    if (count > bestCount) {
      best = candidate;
      bestCount = count;
    }
  }
  return best;
}

// Every quote toggles between inside and outside a quoted stretch (a doubled quote inside one
// closes and reopens it), so which delimiters and line feeds end fields is known per 64-byte
// block from bit masks alone. A field without quotes or carriage returns is then a stretch of
// the text as it stands; only the others are read character by character, and only those whose
// content has a gap (a doubled quote, a quote or carriage return in the middle) are rebuilt in
// the table's own buffer.
class DelimitedTextParser {
 public:
  DelimitedTextParser(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {
    table_.text_ = text;
    reserveFields();
  }

  CellTable parse() {
    std::uint64_t insideCarry = 0;  // all ones while a quoted stretch continues into the next block
    bool fieldHasMarks = false;     // quotes or carriage returns seen in the open field
    for (std::size_t base = 0; base < text_.size(); base += kBlock) {
      const std::size_t length = std::min(kBlock, text_.size() - base);
      char padded[kBlock];
      const char* block = text_.data() + base;
      if (length < kBlock) {
        std::memset(padded, 0, kBlock);
        std::memcpy(padded, block, length);
        block = padded;
      }
      const std::uint64_t valid = length == kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
      const BlockMasks masks = masksOf(block, delimiter_);
      const std::uint64_t quotes = masks.quotes & valid;
      const std::uint64_t inside = prefixXor(quotes) ^ insideCarry;
      insideCarry = (inside >> 63) != 0 ? ~std::uint64_t{0} : 0;
      const std::uint64_t returns = masks.returns & valid;
      std::uint64_t marks = quotes | returns;  // those of the open field and the fields after it
      const std::uint64_t rowEnds = masks.lineFeeds & ~inside & valid;
      for (std::uint64_t ends = (masks.delimiters | masks.lineFeeds) & ~inside & valid; ends != 0;
           ends &= ends - 1) {
        const auto bit = static_cast<std::size_t>(std::countr_zero(ends));
        const std::uint64_t before = (std::uint64_t{1} << bit) - 1;
        const std::uint64_t fieldMarks = marks & before;
        marks &= ~before;
        const std::size_t end = base + bit;
        if (fieldHasMarks) {
          endField(end, true);
        } else if (fieldMarks == 0) {
          addField(fieldStart_, end);
        } else if (bit > 0 && fieldMarks == (returns & (std::uint64_t{1} << (bit - 1)))) {
          addField(fieldStart_, end - 1);  // a carriage return before the line feed
        } else if (const std::size_t start = fieldStart_ - base;
                   fieldStart_ >= base && bit >= start + 2 &&
                   fieldMarks == (quotes & ((std::uint64_t{1} << start) | (std::uint64_t{1} << (bit - 1))))) {
          addField(fieldStart_ + 1, end - 1);  // a quoted field without quotes inside
        } else {
          endField(end, true);
        }
        if ((rowEnds >> bit) & 1) endRow();
        fieldStart_ = end + 1;
        fieldHasMarks = false;
      }
      fieldHasMarks |= marks != 0;
    }
    // The last field ends the last row when it has content or the row has fields already, so a
    // final line feed adds no empty row.
    const std::size_t fieldCount = table_.fields_.size();
    endField(text_.size(), fieldHasMarks);
    if (!table_.fields_.back().empty() || fieldCount > rowFirstField_) {
      endRow();
    } else {
      table_.fields_.pop_back();
    }
    return std::move(table_);
  }

 private:
  // Room for the fields, estimated from the start of the text, so that growing the list does
  // not double the memory of a large file.
  void reserveFields() {
    const std::string_view head = text_.substr(0, kEstimateSample);
    const std::size_t breaks =
        std::count(head.begin(), head.end(), delimiter_) + std::count(head.begin(), head.end(), '\n');
    const double perByte =
        head.empty() ? 0.0 : static_cast<double>(breaks + 1) / static_cast<double>(head.size());
    table_.fields_.reserve(static_cast<std::size_t>(perByte * static_cast<double>(text_.size()) * 1.05) + 16);
  }

  void addField(std::size_t from, std::size_t to) { pushField(from, to - from); }

  void pushField(std::size_t offset, std::size_t length) {
    const CellSpan span(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length));
    if (span.isLong())
      table_.longLengths_.add(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length));
    table_.fields_.push_back(span);
  }

  // The field from fieldStart_ to `end` (a delimiter, a line feed or the end of the text), read
  // character by character when it holds quotes or carriage returns.
  void endField(std::size_t end, bool hasMarks) {
    if (!hasMarks) return addField(fieldStart_, end);
    contentStart_ = contentEnd_ = 0;
    rebuilding_ = false;
    bool quoted = false;
    for (std::size_t at = fieldStart_; at < end;) {
      if (quoted) {
        const std::size_t quote = find('"', at, end);
        append(at, quote);
        if (quote + 1 < end && text_[quote + 1] == '"') {
          append(quote, quote + 1);  // a doubled quote inside quotes is one quote
          at = quote + 2;
        } else {
          quoted = false;  // an unclosed quote runs to the end
          at = quote + 1;
        }
      } else {
        // Outside quotes a field holds no delimiter or line feed: only quotes and carriage
        // returns (which are dropped) interrupt it.
        const std::size_t stop = std::min(find('"', at, end), find('\r', at, end));
        append(at, stop);
        quoted = stop < end && text_[stop] == '"';
        at = stop + 1;
      }
    }
    if (rebuilding_) {
      pushField(text_.size() + rebuiltStart_, table_.owned_.size() - rebuiltStart_);
    } else {
      pushField(contentStart_, contentEnd_ - contentStart_);
    }
  }

  // The first `c` in text_[from, to), or `to`.
  std::size_t find(char c, std::size_t from, std::size_t to) const {
    const void* found = std::memchr(text_.data() + from, c, to - from);
    return found == nullptr ? to : static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
  }

  // Adds text_[from, to) to the field being read: it stays a stretch of the text while it is
  // contiguous there and is rebuilt from its first gap on.
  void append(std::size_t from, std::size_t to) {
    if (from == to) return;
    if (rebuilding_) {
      table_.owned_.append(text_.substr(from, to - from));
    } else if (contentEnd_ == contentStart_) {
      contentStart_ = from;
      contentEnd_ = to;
    } else if (from == contentEnd_) {
      contentEnd_ = to;
    } else {
      rebuilding_ = true;
      rebuiltStart_ = table_.owned_.size();
      table_.owned_.append(text_.substr(contentStart_, contentEnd_ - contentStart_));
      table_.owned_.append(text_.substr(from, to - from));
    }
  }

  // Ends the row, or drops it when all its fields are blank.
  void endRow() {
    const std::size_t fieldCount = table_.fields_.size();
    bool blank = true;
    for (std::size_t index = rowFirstField_; blank && index < fieldCount; ++index)
      blank = isBlank(table_.textOf(table_.fields_[index]));
    if (blank) {
      table_.fields_.resize(rowFirstField_);
      table_.owned_.resize(rowOwnedStart_);
    } else {
      table_.rowStarts_.push_back(static_cast<std::uint32_t>(fieldCount));
      rowFirstField_ = fieldCount;
      rowOwnedStart_ = table_.owned_.size();
    }
  }

  std::string_view text_;
  char delimiter_;
  CellTable table_;
  std::size_t fieldStart_ = 0;
  std::size_t contentStart_ = 0, contentEnd_ = 0;  // a marked field's content while it is a stretch of text_
  bool rebuilding_ = false;
  std::size_t rebuiltStart_ = 0;  // a marked field's start in the table's buffer while rebuilding
  std::size_t rowFirstField_ = 0;
  std::size_t rowOwnedStart_ = 0;
};

CellTable parseDelimitedText(std::string_view text, char delimiter) {
  if (text.size() >= kMaxText) throw std::length_error("delimited text too large");
  return DelimitedTextParser(text, delimiter).parse();
}

}  // namespace tavrel::tabular
