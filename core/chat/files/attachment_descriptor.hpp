#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/files/staged_file.hpp"

namespace tavrel {

// "spreadsheet", "document", "image" or "other", by the end of the name.
std::string attachmentKind(std::string_view fileName);

// What a readable spreadsheet adds to its descriptor.
struct SpreadsheetFacts {
  std::size_t rowCount = 0;
  std::size_t sheetCount = 1;  // only the first sheet is read
  std::vector<std::string> headers;
  std::optional<std::string> domain;
};

// One staged file as the decision service sees it.
struct AttachmentDescriptor {
  std::string name;
  std::string kind;      // attachmentKind
  std::string mimeType;  // "application/octet-stream" when the platform gave none
  std::size_t size = 0;
  std::optional<SpreadsheetFacts> spreadsheet;  // spreadsheets that could be read
};

// From the file's reading, which the caller awaited (awaitReadings).
AttachmentDescriptor describeAttachment(const StagedFile& file);
std::vector<AttachmentDescriptor> describeAttachments(const std::vector<StagedFile>& files);

template <typename Json>
void to_json(Json& json, const AttachmentDescriptor& descriptor) {
  json = Json{{"name", descriptor.name},
              {"kind", descriptor.kind},
              {"mimeType", descriptor.mimeType},
              {"size", descriptor.size},
              {"contexts", Json::array()}};
  if (const auto& facts = descriptor.spreadsheet) {
    json["rowCount"] = facts->rowCount;
    json["sheetCount"] = facts->sheetCount;
    json["headers"] = facts->headers;
    json["domain"] = facts->domain ? Json(*facts->domain) : Json(nullptr);
  }
}

}  // namespace tavrel
