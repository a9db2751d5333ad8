// The lengths of a streamed answer at each display frame: it grows by about `bytesPerFrame` a
// frame, each cut on a character boundary, the last frame being the whole answer.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace tavrel::bench {

inline std::vector<std::size_t> frameLengths(std::string_view text, std::size_t bytesPerFrame) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = bytesPerFrame; n < text.size(); n += bytesPerFrame) {
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    lengths.push_back(n);
  }
  lengths.push_back(text.size());
  return lengths;
}

}  // namespace tavrel::bench
