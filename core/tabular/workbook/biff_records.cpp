/*
 * Walks the records of a BIFF stream and decodes numbers and strings from their bodies. Bodies are
 * views into the stream, so its bytes must outlive them. A ContinuedRecord takes further bodies
 * from the BiffRecords it was given, which moves that shared position past the CONTINUE records it
 * uses. Lengths are checked before bytes are read, and data that runs short ends in an exception.
 */
#include "core/tabular/workbook/biff_records.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "core/tabular/workbook/utf16_units.hpp"
#include "core/tabular/workbook/workbook_failure.hpp"

namespace tavrel::tabular {

namespace {

constexpr std::size_t kRecordHeaderBytes = 4;
constexpr std::uint8_t kTwoByteCharacters = 0x01;
constexpr std::uint8_t kHasPhoneticData = 0x04;
constexpr std::uint8_t kHasFormattingRuns = 0x08;
constexpr std::size_t kFormattingRunBytes = 4;

[[noreturn]] void unreadable() {
  failWorkbook(workbook_messages::kUnreadable);
}

}  // namespace

BiffRecords::BiffRecords(std::string_view stream, std::size_t offset) : stream_(stream), at_(offset) {
  // An offset equal to the size is an empty walk; the check also keeps the later size minus
  // position subtractions from wrapping.
  if (offset > stream.size()) unreadable();
}

std::optional<BiffRecord> BiffRecords::next() {
  if (at_ == stream_.size()) return std::nullopt;
  if (stream_.size() - at_ < kRecordHeaderBytes) unreadable();
  const std::uint16_t type = biffU16(stream_, at_);
  const std::uint16_t size = biffU16(stream_, at_ + 2);
  if (stream_.size() - at_ - kRecordHeaderBytes < size) unreadable();
  const BiffRecord record{type, stream_.substr(at_ + kRecordHeaderBytes, size)};
  at_ += kRecordHeaderBytes + size;
  return record;
}

std::optional<std::string_view> BiffRecords::nextContinue() {
  // Peeks at the type without moving, so a record of another type is still there for next().
  if (stream_.size() - at_ < kRecordHeaderBytes || biffU16(stream_, at_) != biff::kContinue)
    return std::nullopt;
  return next()->body;
}

std::uint8_t biffU8(std::string_view body, std::size_t at) {
  if (at >= body.size()) unreadable();
  return static_cast<std::uint8_t>(body[at]);
}

std::uint16_t biffU16(std::string_view body, std::size_t at) {
  // The first test keeps the subtraction from wrapping when the offset is past the end.
  if (at > body.size() || body.size() - at < 2) unreadable();
  // Going through unsigned char stops bytes from 0x80 up being sign-extended over the other half;
  // bytes 34 12 give 0x1234.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(body[at]) |
                                    static_cast<unsigned char>(body[at + 1]) << 8);
}

std::uint32_t biffU32(std::string_view body, std::size_t at) {
  return biffU16(body, at) | std::uint32_t{biffU16(body, at + 2)} << 16;
}

double biffDouble(std::string_view body, std::size_t at) {
  const std::uint64_t bits = biffU32(body, at) | std::uint64_t{biffU32(body, at + 4)} << 32;
  return std::bit_cast<double>(bits);
}

bool ContinuedRecord::atEnd() {
  // Loops because a CONTINUE record may be empty. The call can move to the next record without
  // reading a flags byte, so it belongs between fields, not inside a string's characters.
  while (at_ == body_.size()) {
    const auto more = records_.nextContinue();
    if (!more) return true;
    body_ = *more;
    at_ = 0;
  }
  return false;
}

void ContinuedRecord::advance() {
  const auto more = records_.nextContinue();
  if (!more) unreadable();
  body_ = *more;
  at_ = 0;
}

std::uint8_t ContinuedRecord::u8() {
  while (at_ == body_.size()) advance();
  return static_cast<std::uint8_t>(body_[at_++]);
}

std::uint16_t ContinuedRecord::u16() {
  // The low byte is read in its own statement because the operands of | have no fixed evaluation
  // order; the two bytes may lie in different records.
  const std::uint16_t low = u8();
  return static_cast<std::uint16_t>(low | u8() << 8);
}

std::uint32_t ContinuedRecord::u32() {
  const std::uint32_t low = u16();
  return low | std::uint32_t{u16()} << 16;
}

void ContinuedRecord::skip(std::uint64_t bytes) {
  while (bytes > 0) {
    while (at_ == body_.size()) advance();
    const std::size_t here = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, body_.size() - at_));
    at_ += here;
    bytes -= here;
  }
}

void ContinuedRecord::appendString(std::string& out, bool extended) {
  const std::uint16_t count = u16();
  const std::uint8_t flags = u8();
  // Both sizes stand before the characters but their data follows them, so they are read here and
  // skipped at the end: 3 runs and 10 phonetic bytes skip 22.
  const std::uint16_t runs = extended && (flags & kHasFormattingRuns) ? u16() : 0;
  const std::uint32_t phonetic = extended && (flags & kHasPhoneticData) ? u32() : 0;
  appendCharacters(count, flags & kTwoByteCharacters, out);
  skip(std::uint64_t{runs} * kFormattingRunBytes + phonetic);
}

void ContinuedRecord::appendCharacters(std::size_t count, bool twoBytes, std::string& out) {
  std::int32_t high = -1;  // a high surrogate waiting for its pair
  // The waiting half lives outside the record loop, so a surrogate pair split between two records
  // still joins.
  const auto unit = [&](std::int32_t u) {
    if (high >= 0) {
      if (isLowSurrogate(u)) {
        appendUtf8(pairedCodePoint(std::exchange(high, -1), u), out);
        return;
      }
      appendUtf8(0xFFFD, out);
      high = -1;
    }
    if (isHighSurrogate(u))
      high = u;
    else
      appendUtf8(isLowSurrogate(u) ? 0xFFFD : static_cast<std::uint32_t>(u), out);
  };
  while (count > 0) {
    // Tested only while characters remain, so a string ending exactly with its record does not
    // take the next record's first byte for flags.
    if (at_ == body_.size()) {
      advance();
      twoBytes = u8() & kTwoByteCharacters;
      continue;
    }
    const std::size_t width = twoBytes ? 2 : 1;
    // With 7 bytes left and two-byte characters this takes 3; the odd byte then makes the next
    // round fail.
    const std::size_t here = std::min(count, (body_.size() - at_) / width);
    if (here == 0) unreadable();  // half a character before the record ends
    const char* bytes = body_.data() + at_;
    if (twoBytes) {
      for (std::size_t i = 0; i < here; ++i)
        unit(static_cast<unsigned char>(bytes[2 * i]) | static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    } else {
      for (std::size_t i = 0; i < here; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80)
          out += static_cast<char>(c);
        else
          appendUtf8(c, out);
      }
    }
    at_ += here * width;
    count -= here;
  }
  if (high >= 0) appendUtf8(0xFFFD, out);
}

std::string biffString(std::string_view body, std::size_t& at) {
  if (at > body.size()) unreadable();
  // An empty record source has no CONTINUE to offer, so a string longer than the body throws.
  BiffRecords none({}, 0);
  ContinuedRecord string(body.substr(at), none);
  std::string out;
  string.appendString(out, false);
  at = body.size() - string.left();
  return out;
}

std::string_view biffByteString(std::string_view body, std::size_t at, std::size_t countBytes) {
  const std::size_t count = countBytes == 1 ? biffU8(body, at) : biffU16(body, at);
  // The count was read successfully, so its bytes fit and the subtraction cannot wrap.
  if (body.size() - at - countBytes < count) unreadable();
  return body.substr(at + countBytes, count);
}

}  // namespace tavrel::tabular
