/*
 * Builds the description of staged files from their name, type and size, and for spreadsheets also
 * from their contents. The kind, taken from the file name, decides whether the file is read at
 * all.
 */
#include "core/chat/profile/attachment_descriptor.hpp"

#include "core/chat/profile/dataset_domain.hpp"
#include "core/chat/profile/file_names.hpp"
#include "core/chat/profile/tabular_contents.hpp"

namespace tavrel {

AttachmentDescriptor describeAttachment(const StagedFile& file) {
  AttachmentDescriptor descriptor{
      .name = file.name,
      .kind = attachmentKind(file.name),
      .mimeType = file.mimeType.empty() ? "application/octet-stream" : file.mimeType,
      .size = file.size()};
  // Returning here keeps files of another kind away from the tabular reader and leaves their
  // spreadsheet facts unset.
  if (descriptor.kind != "spreadsheet") return descriptor;
  try {
    // the facts come from reading alone; the column profiles are not needed here
    const TabularContents contents = readTabularFile(file);
    // Assigned only once the reading and the classification have succeeded, so a TabularReadError
    // never leaves half-filled facts. Other exceptions pass on to the caller.
    descriptor.spreadsheet = SpreadsheetFacts{.rowCount = contents.rowCount(),
                                              .headers = contents.headers(),
                                              .domain = classifyDatasetDomain(contents.headers())};
  } catch (const TabularReadError&) {
    // an unreadable spreadsheet is described without its contents
  }
  return descriptor;
}

std::vector<AttachmentDescriptor> describeAttachments(const std::vector<StagedFile>& files) {
  std::vector<AttachmentDescriptor> descriptors;
  descriptors.reserve(files.size());
  for (const auto& file : files) descriptors.push_back(describeAttachment(file));
  return descriptors;
}

}  // namespace tavrel
