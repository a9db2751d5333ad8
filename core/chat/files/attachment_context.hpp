#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/files/staged_file.hpp"

namespace tavrel {

struct AttachmentContext {
  std::string context;              // the spreadsheet summaries sent with the message
  std::vector<StagedFile> uploads;  // the files sent as they are
};

// Spreadsheets travel as temporary summaries (joined by a blank line, cut at 8000 characters);
// other files, unreadable spreadsheets, and every file when raw upload is allowed, as uploads.
// The spreadsheets' readings were awaited by the caller (awaitReadings).
AttachmentContext buildAttachmentContext(const std::vector<StagedFile>& files, bool allowRawUpload,
                                         std::string_view locale = "en-US");

}  // namespace tavrel
