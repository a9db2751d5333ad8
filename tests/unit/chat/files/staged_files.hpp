#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "core/chat/files/file_reading.hpp"

namespace tavrel::test {

// Characters (code points) of UTF-8 text.
inline std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// A staged file, a spreadsheet read already.
inline StagedFile stagedFile(std::string name, std::string bytes, std::string mimeType = "text/csv") {
  return stageFileReadNow(std::move(name), std::move(mimeType),
                          std::make_shared<const std::string>(std::move(bytes)));
}

}  // namespace tavrel::test
