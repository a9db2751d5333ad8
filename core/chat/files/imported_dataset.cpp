/*
 * Builds the text that tells the agent which files are already imported, walking the datasets in
 * order and leaving the tabular ones to buildAttachmentSummary.
 */
#include "core/chat/files/imported_dataset.hpp"

#include "core/chat/files/attachment_summary.hpp"

namespace tavrel {

std::string buildImportedContext(const std::vector<ImportedDataset>& datasets, std::string_view locale) {
  std::string context;
  for (const auto& dataset : datasets) {
    if (!context.empty()) context += "\n\n";
    // A profile without headers marks a document, which has no fields or rows to summarise.
    if (dataset.profile.headers.empty()) {
      context += "Imported document (already saved — do not upload it again): " + dataset.profile.sourceName +
                 ". AI Knowledge: " + (dataset.knowledge ? "indexed" : "not indexed") +
                 ". Use knowledge search to answer; never print the whole document.";
      continue;
    }
    // temporary stays false, which selects the imported wording. The length cap applies to each
    // summary, not to the joined text.
    context += buildAttachmentSummary(dataset.profile, {.storedRows = dataset.storedRows,
                                                        .integrationId = dataset.integrationId.value_or(""),
                                                        .aiFeed = dataset.aiFeed,
                                                        .knowledge = dataset.knowledge,
                                                        .locale = std::string(locale)});
  }
  return context;
}

}  // namespace tavrel
