#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// Bytes in, valid UTF-8 out, chunk by chunk, as a browser's TextDecoder in streaming mode: a
// character split across chunks is completed by the next chunk, each maximal invalid
// sequence becomes U+FFFD, and a byte order mark at the very start is dropped.
class Utf8StreamDecoder {
 public:
  // Appends the text of every character that `bytes` completes to `out`.
  void decode(std::string_view bytes, std::string& out);
  // The stream ended: a character left unfinished becomes U+FFFD. The decoder starts afresh.
  void finish(std::string& out);

 private:
  std::size_t completePending(std::string_view bytes, std::string& out);
  void dropByteOrderMark(std::string& out, std::size_t from);

  char pending_[4] = {};
  std::uint8_t pendingSize_ = 0;
  std::uint8_t pendingNeed_ = 0;  // length of the unfinished character
  bool atStart_ = true;
};

}  // namespace tavrel
