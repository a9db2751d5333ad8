/*
 * Sorts a staged file into a kind by its name and, for a spreadsheet whose reading succeeded, adds
 * its row count, headers and likely domain. Nothing is parsed here: the facts come from the
 * reading the file shares, so a reading still under way gives the same bare descriptor as a failed
 * one.
 */
#include "core/chat/files/attachment_descriptor.hpp"

#include "core/base/file_names.hpp"
#include "core/chat/files/dataset_domain.hpp"
#include "core/chat/files/file_reading.hpp"
#include "core/tabular/profile/spreadsheet_names.hpp"

namespace tavrel {

std::string attachmentKind(std::string_view fileName) {
  if (tabular::isSpreadsheetName(fileName)) return "spreadsheet";
  if (hasExtension(fileName, {".pdf", ".doc", ".docx", ".txt", ".md", ".rtf", ".ppt", ".pptx"}))
    return "document";
  if (hasExtension(fileName, {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".svg"})) return "image";
  return "other";
}

AttachmentDescriptor describeAttachment(const StagedFile& file) {
  AttachmentDescriptor descriptor{
      .name = file.name,
      .kind = attachmentKind(file.name),
      .mimeType = file.mimeType.empty() ? "application/octet-stream" : file.mimeType,
      .size = file.size()};
  if (descriptor.kind != "spreadsheet") return descriptor;
  // an unreadable spreadsheet is described without its contents
  const auto* reading = readingOf(file);
  // read() tests the profile, yet the contents can be dereferenced: readSpreadsheet sets the
  // profile after the contents and clears both on failure.
  if (!reading || !reading->read()) return descriptor;
  const auto& contents = *reading->contents;
  // sheetCount keeps its default of 1.
  descriptor.spreadsheet = SpreadsheetFacts{.rowCount = contents.rowCount(),
                                            .headers = contents.headers(),
                                            .domain = classifyDatasetDomain(contents.headers())};
  return descriptor;
}

std::vector<AttachmentDescriptor> describeAttachments(const std::vector<StagedFile>& files) {
  std::vector<AttachmentDescriptor> descriptors;
  descriptors.reserve(files.size());
  for (const auto& file : files) descriptors.push_back(describeAttachment(file));
  return descriptors;
}

}  // namespace tavrel
