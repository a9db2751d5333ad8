#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tavrel {

class StagedReading;

// A file the user attached in the chat, held in memory whole. The bytes are shared, so the
// composer, the import card and the send can hold the same file without copying it, nor reading
// it again.
struct StagedFile {
  std::string name;
  std::string mimeType;  // as the platform gave it; empty when it gave none
  std::shared_ptr<const std::string> content;
  // A spreadsheet's one reading, shared by every copy (stageFile); null for any other file.
  std::shared_ptr<StagedReading> reading;

  std::string_view bytes() const { return content ? std::string_view(*content) : std::string_view(); }
  std::size_t size() const { return bytes().size(); }
};

}  // namespace tavrel
