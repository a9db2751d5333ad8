#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::tabular {

namespace biff {
inline constexpr std::uint16_t kContinue = 0x003C;
}  // namespace biff

// One record of a BIFF stream: its type and its body.
struct BiffRecord {
  std::uint16_t type = 0;
  std::string_view body;
};

// The records of a BIFF stream, one after the other from an offset. A record cut short by the
// end of the stream throws WorkbookError.
class BiffRecords {
 public:
  BiffRecords(std::string_view stream, std::size_t offset);

  // The next record; nothing at the end of the stream.
  std::optional<BiffRecord> next();
  // The next record if it is a CONTINUE record, which is then read.
  std::optional<std::string_view> nextContinue();

 private:
  std::string_view stream_;
  std::size_t at_;
};

// Little-endian fields of a record body at a byte offset; throw WorkbookError past its end.
std::uint8_t biffU8(std::string_view body, std::size_t at);
std::uint16_t biffU16(std::string_view body, std::size_t at);
std::uint32_t biffU32(std::string_view body, std::size_t at);
double biffDouble(std::string_view body, std::size_t at);

// A record and the CONTINUE records after it, read front to back as one body. A string's
// characters that go on in the next record start there with a byte of flags again (they may
// switch between one and two bytes a character), which `appendString` follows; other fields
// simply go on.
class ContinuedRecord {
 public:
  ContinuedRecord(std::string_view body, BiffRecords& records) : body_(body), records_(records) {}

  bool atEnd();
  // The bytes left in the record being read.
  std::size_t left() const { return body_.size() - at_; }
  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  void skip(std::uint64_t bytes);
  // A string with a 16-bit character count and a byte of flags, as UTF-8. `extended`: the
  // shared-string form, whose formatting runs and phonetic data are skipped.
  void appendString(std::string& out, bool extended);

 private:
  // Moves to the next CONTINUE record; throws when there is none.
  void advance();
  void appendCharacters(std::size_t count, bool twoBytes, std::string& out);

  std::string_view body_;
  std::size_t at_ = 0;
  BiffRecords& records_;
};

// A string with a 16-bit character count and a byte of flags, inside one record body from `at`,
// as UTF-8; `at` is left after it.
std::string biffString(std::string_view body, std::size_t& at);

// The bytes of a BIFF5 string at `at`: a count of `countBytes` (1 or 2), then that many bytes.
std::string_view biffByteString(std::string_view body, std::size_t at, std::size_t countBytes);

}  // namespace tavrel::tabular
