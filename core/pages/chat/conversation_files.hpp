#pragma once
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/files/attachment_descriptor.hpp"
#include "core/chat/files/imported_dataset.hpp"
#include "core/chat/files/staged_file.hpp"
#include "core/page/page_context.hpp"

namespace tavrel {

// The files of the chat's conversation: those staged in the composer, those the decision gate
// has seen (kept until a decision's execution sends them or the answer completes), and the
// datasets imported in this chat, with which of them the agent was already told about.
class ConversationFiles {
 public:
  const std::vector<StagedFile>& staged() const { return staged_; }
  // The files the view handed over join the staged ones, their readings started on `workers`;
  // the text says which were refused.
  std::optional<std::string> stage(std::vector<ViewFile> files, WorkerThreads& workers,
                                   const asio::any_io_executor& core);
  // False when there is no such file.
  bool removeStaged(std::size_t index);
  void clearStaged() { staged_.clear(); }

  const std::vector<StagedFile>& remembered() const { return remembered_; }
  const std::vector<AttachmentDescriptor>& rememberedDescriptors() const { return descriptors_; }
  const StagedFile* findRemembered(const std::string& name) const;
  // The files the gate was told about, by name (a later file replaces an earlier of its name),
  // and their descriptors.
  void remember(const std::vector<StagedFile>& files, std::vector<AttachmentDescriptor> descriptors);
  void forgetRemembered();

  void addImported(const std::vector<ImportedDataset>& datasets);
  // The follow-up of an import carries these; later sends need not describe them again.
  void markTold(const std::vector<ImportedDataset>& datasets);
  // The imported datasets not yet described to the agent, described; "" for none.
  std::string untoldContext(std::string_view locale) const;
  void markAllTold();

  // New Chat: nothing of the old conversation's files stays.
  void clear();

 private:
  std::vector<StagedFile> staged_;
  std::vector<StagedFile> remembered_;
  std::vector<AttachmentDescriptor> descriptors_;
  std::vector<ImportedDataset> imported_;
  std::set<std::string> told_;
};

}  // namespace tavrel
