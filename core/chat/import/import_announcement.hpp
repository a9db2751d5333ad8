#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/import/chat_message.hpp"
#include "core/chat/files/imported_dataset.hpp"
#include "core/chat/files/staged_file.hpp"
#include "core/chat/import/data_source_import.hpp"
#include "core/tabular/profile/file_profile.hpp"

namespace tavrel {

// How AI Knowledge went for a file: not chosen (both empty), uploaded, or failed with a reason.
struct KnowledgeOutcome {
  bool uploaded = false;
  std::optional<std::string> error;
};

// The record of a file an import took in: counts and headers from the data-source import when
// there was one, else from the profile; fields and preview from the profile.
ImportedDataset importedDatasetOf(const StagedFile& file, const std::optional<tabular::FileProfile>& profile,
                                  const std::optional<DataSourceImport>& imported, bool aiFeed,
                                  const KnowledgeOutcome& knowledge);

// The Markdown of the assistant message that announces the record.
std::string announcementText(const ImportedDataset& record);
// That message, carrying the record as its dataset card.
ChatMessage announcementMessage(ImportedDataset record);
// The error message after the announcements when some files failed: one failure per line.
ChatMessage importFailuresMessage(const std::vector<std::string>& failures);

// Text shown literally inside Markdown: the characters that would make emphasis, code, links,
// images, tables, headings or raw HTML out of a file name or an error message are escaped.
std::string escapeMarkdownText(std::string_view text);

}  // namespace tavrel
