/*
 * Checks, repairs and cuts UTF-8 text. Checking and repairing share one loop shape: a fast skip
 * over ASCII, then a decoder that judges the one sequence at the stop and says how many bytes to
 * move on. Both end because that count is at least one.
 */
#include "core/base/utf8_text.hpp"

#include <cstdint>
#include <cstring>

namespace tavrel {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Sequence {
  std::size_t length;  // bytes taken: the whole character, or the ill-formed maximal subpart
  bool valid;
};

// Judges the sequence at `at`, which must lie inside `bytes`. The lead byte sets how many
// continuation bytes follow and, for some leads, a narrower range for the second.
Sequence sequenceAt(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {1, true};
  std::size_t continuation = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {1, false};
  }
  std::size_t next = at + 1;
  for (std::size_t k = 0; k < continuation; ++k, ++next) {
    // The offending byte is not counted, so it is looked at again as a possible lead: E2 82 41
    // gives an invalid length of 2, and 41 is then read as "A".
    if (next >= bytes.size() || byte(next) < low || byte(next) > high) return {next - at, false};
    // The narrowed range holds for the second byte only; later ones may be anything from 80 to BF.
    low = 0x80;
    high = 0xBF;
  }
  return {next - at, true};
}

// Index of the first byte at or after `at` that is not ASCII, or bytes.size().
std::size_t skipAscii(std::string_view bytes, std::size_t at) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  while (at + 32 <= bytes.size()) {
    std::uint64_t words[4];
    // Copying with memcpy avoids reading through a misaligned pointer.
    std::memcpy(words, bytes.data() + at, sizeof words);
    // A high bit marks a non-ASCII byte. This only tells that one is in the block; the loops below
    // narrow down where.
    if ((words[0] | words[1] | words[2] | words[3]) & kHighBits) break;
    at += 32;
  }
  while (at + 8 <= bytes.size()) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    if (word & kHighBits) break;
    at += 8;
  }
  while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
  return at;
}

}  // namespace

std::string_view dropByteOrderMark(std::string_view bytes) {
  return bytes.starts_with(kByteOrderMark) ? bytes.substr(kByteOrderMark.size()) : bytes;
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t at = skipAscii(bytes, 0); at < bytes.size(); at = skipAscii(bytes, at)) {
    const Sequence sequence = sequenceAt(bytes, at);
    if (!sequence.valid) return false;
    at += sequence.length;
  }
  return true;
}

std::string toValidUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t ascii = skipAscii(bytes, at);
    text.append(bytes.substr(at, ascii - at));
    at = ascii;
    if (at == bytes.size()) break;
    const Sequence sequence = sequenceAt(bytes, at);
    // One replacement goes in per ill-formed sequence, not per byte, so the result can be longer
    // than the input: a lone FF becomes three bytes.
    text.append(sequence.valid ? bytes.substr(at, sequence.length) : kReplacement);
    at += sequence.length;
  }
  return text;
}

std::string_view firstCharacters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t taken = 0; at < text.size() && taken < count; ++taken) {
    // Takes one byte and then its continuation bytes, so a cut never splits a character of
    // well-formed text. The result is a view into `text` and lives no longer than its bytes.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

}  // namespace tavrel
