/*
 * Describes the outcome of an import to the user as chat messages. importedDatasetOf merges the
 * profile, the data-source import and the AI Knowledge outcome into one record, and
 * announcementMessage writes the text from that record and attaches it as the card. Failed files
 * share one separate error message. Names and error texts pass through escapeMarkdownText before
 * they enter the Markdown.
 */
#include "core/chat/import/import_announcement.hpp"

#include "core/base/file_names.hpp"

namespace tavrel {

ImportedDataset importedDatasetOf(const StagedFile& file, const std::optional<tabular::FileProfile>& profile,
                                  const std::optional<DataSourceImport>& imported, bool aiFeed,
                                  const KnowledgeOutcome& knowledge) {
  ImportedDataset record;
  if (profile) record.profile = *profile;
  // Covers a file without a profile, which would otherwise be announced without a name.
  if (record.profile.sourceName.empty()) record.profile.sourceName = stripExtension(file.name);
  // The import's own counts replace the profile's. Without an import, integrationId and storedRows
  // stay unset, and announcementText leaves out "Analytics" and the "of".
  if (imported) {
    record.integrationId = imported->integrationId;
    record.storedRows = imported->storedRows;
    record.profile.rowCount = imported->rowCount;
    record.profile.headers = imported->headers;
    record.aiFeed = aiFeed;
  }
  record.knowledge = knowledge.uploaded;
  record.knowledgeError = knowledge.error;
  return record;
}

std::string escapeMarkdownText(std::string_view text) {
  constexpr std::string_view kSpecial = "\\`*_[]<>~|!#&";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // Each special character gets a backslash of its own: "q1_sales" becomes "q1\_sales".
    if (kSpecial.find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string announcementText(const ImportedDataset& record) {
  const auto& profile = record.profile;
  const auto name = "**" + escapeMarkdownText(profile.sourceName) + "**";
  std::string text;
  // No headers means there is no table to count, so only the AI Knowledge outcome is told.
  if (profile.headers.empty()) {
    text = record.knowledge ? "Added " + name + " to AI Knowledge."
                            : "Could not add " + name + " to AI Knowledge.";
  } else {
    // A long file gives "300 of 1200 rows, 8 fields · Analytics + AI Knowledge."
    text = "Imported " + name + " — ";
    if (record.storedRows) text += std::to_string(*record.storedRows) + " of ";
    text += std::to_string(profile.rowCount) + " rows, " + std::to_string(profile.headers.size()) + " fields";
    std::string targets;
    if (record.integrationId) targets = "Analytics";
    if (record.knowledge) targets += (targets.empty() ? "" : " + ") + std::string("AI Knowledge");
    if (!targets.empty()) text += " · " + targets;
    text += ".";
  }
  if (record.knowledgeError) text += "\n\nAI Knowledge: " + escapeMarkdownText(*record.knowledgeError);
  if (!profile.headers.empty()) text += "\n\nClick a field below to ask about it, or ask your own question.";
  return text;
}

ChatMessage announcementMessage(ImportedDataset record) {
  // The text is made before the record is moved into the card on the next line; the other way
  // round it would be read from a moved-from record.
  ChatMessage message{.role = "assistant", .content = announcementText(record)};
  message.datasetCard = std::move(record);
  return message;
}

ChatMessage importFailuresMessage(const std::vector<std::string>& failures) {
  std::string text = "Some files could not be imported:";
  for (const auto& failure : failures) {
    text += '\n';
    text += escapeMarkdownText(failure);
  }
  return ChatMessage{.role = "assistant", .content = std::move(text), .error = true};
}

}  // namespace tavrel
