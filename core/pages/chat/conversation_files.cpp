/*
 * Keeps a conversation's files in separate lists: staged, remembered for the gate, and imported
 * datasets. Names tie them together: a remembered file is found by its file name, and a dataset
 * counts as told by its source name.
 */
#include "core/pages/chat/conversation_files.hpp"

#include <algorithm>

#include "core/chat/staged_files.hpp"

namespace tavrel {

std::optional<std::string> ConversationFiles::stage(std::vector<ViewFile> files, WorkerThreads& workers,
                                                    const asio::any_io_executor& core) {
  return stageFiles(staged_, std::move(files), workers, core);
}

bool ConversationFiles::removeStaged(std::size_t index) {
  // With two staged files index 2 is refused, so erase() never gets the end iterator.
  if (index >= staged_.size()) return false;
  staged_.erase(staged_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

// The pointer leads into remembered_ and holds only until that list changes, so callers should
// copy the file before then.
const StagedFile* ConversationFiles::findRemembered(const std::string& name) const {
  const auto it = std::find_if(remembered_.begin(), remembered_.end(),
                               [&](const StagedFile& f) { return f.name == name; });
  return it == remembered_.end() ? nullptr : &*it;
}

// A file of a known name is replaced in its old place. The descriptors are replaced as a whole:
// after "a.csv" and then "b.csv", both files are remembered, but only the descriptors of the
// second call stay.
void ConversationFiles::remember(const std::vector<StagedFile>& files,
                                 std::vector<AttachmentDescriptor> descriptors) {
  for (const auto& file : files) {
    const auto known = std::find_if(remembered_.begin(), remembered_.end(),
                                    [&](const StagedFile& f) { return f.name == file.name; });
    if (known == remembered_.end())
      remembered_.push_back(file);
    else
      *known = file;
  }
  descriptors_ = std::move(descriptors);
}

void ConversationFiles::forgetRemembered() {
  remembered_.clear();
  descriptors_.clear();
}

void ConversationFiles::addImported(const std::vector<ImportedDataset>& datasets) {
  imported_.insert(imported_.end(), datasets.begin(), datasets.end());
}

// Names are kept, not datasets: a later import with the same source name counts as told already.
void ConversationFiles::markTold(const std::vector<ImportedDataset>& datasets) {
  for (const auto& dataset : datasets) told_.insert(dataset.profile.sourceName);
}

// Two untold datasets named "sales" are described once, by the earlier import. Nothing is marked
// here; the caller does that once the text is really used.
std::string ConversationFiles::untoldContext(std::string_view locale) const {
  std::vector<ImportedDataset> untold;
  std::set<std::string> named;
  for (const auto& dataset : imported_)
    if (!told_.contains(dataset.profile.sourceName) && named.insert(dataset.profile.sourceName).second)
      untold.push_back(dataset);
  return untold.empty() ? std::string() : buildImportedContext(untold, locale);
}

void ConversationFiles::markAllTold() {
  markTold(imported_);
}

void ConversationFiles::clear() {
  staged_.clear();
  told_.clear();
  imported_.clear();
  forgetRemembered();
}

}  // namespace tavrel
