#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/page/page_context.hpp"
#include "core/services/data_source_listing.hpp"
#include "core/services/knowledge_documents.hpp"

namespace tavrel {

// A filter tab of the list.
struct DataTab {
  std::string_view id;
  std::string_view label;
};
extern const std::vector<DataTab> kDataTabs;  // "all", "files", "connected", "datasets", "knowledge"

bool passesTab(const DataSourceEntry& entry, std::string_view tab);
// "File", "Connected", "Dataset", "Knowledge"; any other category as it is.
std::string categoryLabel(std::string_view category);
// The status with the first letter of each word in upper case.
std::string statusText(std::string_view status);

// Marks each file source (category "file") that a document of the dataset stands for, by their
// normalised names, as available to AI Knowledge, and appends the other documents as knowledge
// entries. When two file sources share a name the first one takes it.
void addKnowledgeDocuments(std::vector<DataSourceEntry>& entries,
                           const std::vector<KnowledgeDocument>& documents, const std::string& datasetName);

// The question "Ask about it" hands to the chat.
std::string askAboutQuestion(std::string_view name);
// The question handed to the chat with these files (or none) when no question is given.
std::string dataHandOffQuestion(const std::vector<ViewFile>& files);

}  // namespace tavrel
