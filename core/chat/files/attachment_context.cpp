/*
 * Splits staged files into those uploaded as they are and spreadsheets described in text instead.
 * The summaries are joined with a blank line between them and capped once, as a whole.
 */
#include "core/chat/files/attachment_context.hpp"

#include "core/chat/files/attachment_summary.hpp"
#include "core/chat/files/file_reading.hpp"
#include "core/tabular/profile/spreadsheet_names.hpp"

namespace tavrel {

AttachmentContext buildAttachmentContext(const std::vector<StagedFile>& files, bool allowRawUpload,
                                         std::string_view locale) {
  AttachmentContext result;
  std::string summaries;
  for (const auto& file : files) {
    if (allowRawUpload || !tabular::isSpreadsheetName(file.name)) {
      result.uploads.push_back(file);
      continue;
    }
    const auto* reading = readingOf(file);
    // A spreadsheet without a finished reading has no profile to summarise, so it is uploaded like
    // the rest.
    if (!reading || !reading->read()) {
      result.uploads.push_back(file);
      continue;
    }
    SummaryOptions options{.temporary = true, .fileName = file.name, .locale = std::string(locale)};
    if (!summaries.empty()) summaries += "\n\n";
    summaries += buildAttachmentSummary(*reading->profile, options);
  }
  if (!summaries.empty()) result.context = capContextText(std::move(summaries));
  return result;
}

}  // namespace tavrel
