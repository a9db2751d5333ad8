/*
 * Holds the rules of the data sources list: which tab an entry belongs to, how its category and
 * status read, how knowledge documents join the entries, and which questions go to the chat. The
 * functions keep no state; addKnowledgeDocuments alone changes its argument, and it can run once
 * per dataset on the same growing list.
 */
#include "core/pages/data/data_rules.hpp"

#include <map>

#include "core/chat/chat_hand_off.hpp"

namespace tavrel {
namespace {

// Bytes outside a to z stay as they are, so UTF-8 names are not damaged and the result does not
// depend on the locale.
std::string upperAscii(std::string text) {
  for (auto& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The last dot counts: "plan.v2.pdf" gives "PDF". A name without a dot is used whole, so "Readme"
// gives "README".
std::string documentFormat(const std::string& name) {
  if (name.empty()) return "DOCUMENT";
  const auto dot = name.rfind('.');
  return upperAscii(dot == std::string::npos ? name : name.substr(dot + 1));
}

}  // namespace

// The page shows the tabs in this order. An id added here also needs its case in passesTab, or its
// tab lets everything through.
const std::vector<DataTab> kDataTabs{
    {"all", "All"},           {"files", "Files"},         {"connected", "Connected"},
    {"datasets", "Datasets"}, {"knowledge", "Knowledge"},
};

bool passesTab(const DataSourceEntry& entry, std::string_view tab) {
  if (tab == "files") return entry.category == "file";
  if (tab == "connected") return entry.category == "connected";
  // This tab goes by stored records, not by category, so a file with 20 records counts under both
  // Files and Datasets, and the tab counts need not add up to All.
  if (tab == "datasets") return entry.recordCount > 0;
  if (tab == "knowledge") return entry.category == "knowledge";
  return true;
}

std::string categoryLabel(std::string_view category) {
  if (category == "file") return "File";
  if (category == "connected") return "Connected";
  if (category == "dataset") return "Dataset";
  if (category == "knowledge") return "Knowledge";
  return std::string(category);
}

// Only a space starts a new word: "sync failed" becomes "Sync Failed", but "in_progress" becomes
// "In_progress".
std::string statusText(std::string_view status) {
  std::string text(status);
  bool wordStart = true;
  for (auto& c : text) {
    if (wordStart && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    wordStart = c == ' ';
  }
  return text;
}

void addKnowledgeDocuments(std::vector<DataSourceEntry>& entries,
                           const std::vector<KnowledgeDocument>& documents, const std::string& datasetName) {
  // The map holds indexes, not pointers, because push_back below may move the entries. Names that
  // normalise to nothing are left out, so nameless files and documents are not matched with each
  // other.
  std::map<std::string, std::size_t> fileSources;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].category == "file")
      if (auto key = normaliseSourceName(entries[i].name); !key.empty())
        fileSources.try_emplace(std::move(key), i);
  for (const auto& document : documents) {
    if (const auto match = fileSources.find(normaliseSourceName(document.name)); match != fileSources.end()) {
      entries[match->second].aiKnowledge = true;
      continue;
    }
    // The prefix marks the id as that of a knowledge document: document 42 becomes
    // "src:knowledge:42". The plain document id stays in integrationId, from which the row's
    // portal link is made.
    entries.push_back(DataSourceEntry{.id = "src:knowledge:" + document.id,
                                      .name = document.name.empty() ? "Untitled document" : document.name,
                                      .category = "knowledge",
                                      .format = documentFormat(document.name),
                                      .structured = false,
                                      .status = document.indexingStatus && !document.indexingStatus->empty()
                                                    ? *document.indexingStatus
                                                    : "ready",
                                      .recordCount = 0,
                                      .aiFeedEnabled = true,
                                      .aiKnowledge = true,
                                      .integrationId = document.id,
                                      .dataType = datasetName});
  }
}

std::string askAboutQuestion(std::string_view name) {
  return "Tell me about the data source \"" + std::string(name) +
         "\". What can I ask about it, and can you summarize its schema and available records?";
}

std::string dataHandOffQuestion(const std::vector<ViewFile>& files) {
  if (!files.empty())
    return summariseFilesQuestion(files, " and highlight what stands out. Do not print the dataset.");
  return "Help me add or connect a data source. Ask what kind of data I have and guide me through the next "
         "step "
         "in chat.";
}

}  // namespace tavrel
