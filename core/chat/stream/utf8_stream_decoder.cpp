#include "core/chat/stream/utf8_stream_decoder.hpp"

#include <bit>
#include <cstring>

namespace tavrel {
namespace {

static_assert(std::endian::native == std::endian::little, "the ASCII scan reads words little-endian");

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Length of the character that `lead` begins, or 0 when no character begins with it.
int sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `byte` may follow `lead` as the character's second byte (which excludes overlong
// forms, surrogates and code points past U+10FFFF); later bytes need only be continuations.
bool validSecond(unsigned char lead, unsigned char byte) {
  switch (lead) {
    case 0xE0:
      return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
      return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
      return byte >= 0x80 && byte <= 0x8F;
    default:
      return byte >= 0x80 && byte <= 0xBF;
  }
}

bool validFollowing(unsigned char lead, std::size_t index, unsigned char byte) {
  return index == 1 ? validSecond(lead, byte) : (byte & 0xC0) == 0x80;
}

// Index of the first byte of `data[from, size)` that is not ASCII, or `size`.
std::size_t skipAscii(const unsigned char* data, std::size_t from, std::size_t size) {
  for (; from + 8 <= size; from += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + from, sizeof word);
    if (const auto high = word & 0x8080808080808080ull) return from + std::countr_zero(high) / 8;
  }
  while (from < size && data[from] < 0x80) ++from;
  return from;
}

}  // namespace

void Utf8StreamDecoder::decode(std::string_view bytes, std::string& out) {
  const std::size_t outStart = out.size();
  std::size_t i = completePending(bytes, out);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t runStart = i;  // start of the valid bytes not yet copied to `out`
  while (i < size) {
    if (data[i] < 0x80) {
      i = skipAscii(data, i, size);
      continue;
    }
    const unsigned char lead = data[i];
    const int length = sequenceLength(lead);
    std::size_t taken = 1;  // bytes of the sequence that belong to it
    while (length > 0 && taken < static_cast<std::size_t>(length) && i + taken < size &&
           validFollowing(lead, taken, data[i + taken]))
      ++taken;
    if (length > 0 && taken == static_cast<std::size_t>(length)) {
      i += taken;
      continue;
    }
    out.append(bytes.data() + runStart, i - runStart);
    if (length > 0 && i + taken == size) {  // a valid beginning, cut by the end of the chunk
      std::memcpy(pending_, data + i, taken);
      pendingSize_ = static_cast<std::uint8_t>(taken);
      pendingNeed_ = static_cast<std::uint8_t>(length);
      runStart = i = size;
      break;
    }
    out.append(kReplacement);
    i += taken;
    runStart = i;
  }
  out.append(bytes.data() + runStart, size - runStart);
  dropByteOrderMark(out, outStart);
}

// Completes the character left unfinished by the previous chunk; returns how many bytes of
// `bytes` it used.
std::size_t Utf8StreamDecoder::completePending(std::string_view bytes, std::string& out) {
  std::size_t used = 0;
  while (pendingSize_ > 0 && used < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[used]);
    if (!validFollowing(static_cast<unsigned char>(pending_[0]), pendingSize_, byte)) {
      out.append(kReplacement);  // the byte is read again as the start of what follows
      pendingSize_ = 0;
      break;
    }
    pending_[pendingSize_++] = static_cast<char>(byte);
    ++used;
    if (pendingSize_ == pendingNeed_) {
      out.append(pending_, pendingSize_);
      pendingSize_ = 0;
    }
  }
  return used;
}

void Utf8StreamDecoder::dropByteOrderMark(std::string& out, std::size_t from) {
  if (!atStart_ || out.size() == from) return;
  atStart_ = false;
  if (std::string_view(out).substr(from, kByteOrderMark.size()) == kByteOrderMark)
    out.erase(from, kByteOrderMark.size());
}

void Utf8StreamDecoder::finish(std::string& out) {
  if (pendingSize_ > 0) out.append(kReplacement);
  pendingSize_ = 0;
  atStart_ = true;
}

}  // namespace tavrel
