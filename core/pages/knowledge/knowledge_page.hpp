#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"
#include "core/pages/knowledge/knowledge_view.hpp"

namespace tavrel {

// The page at /knowledge ("page.knowledge"): the documents of the user's knowledge datasets, to
// search, page through and delete, and each dataset's AI Feed setting; uploads go to the chat.
// Intents: "refresh", "select" {id}, "search" {text}, "previous", "next", "delete" {id},
// "feed" {on}, "askAgent", "chooseFiles", "drop" {dropId}.
class KnowledgePage final : public PageModel {
 public:
  explicit KnowledgePage(PageContext& context);

  void onIntent(std::string_view name, const json& args) override;

 private:
  void refresh(const json& args);
  void select(const json& args);
  void search(const json& args);
  void previous(const json& args);
  void next(const json& args);
  void remove(const json& args);
  void feed(const json& args);
  void askAgent(const json& args);
  void chooseFiles(const json& args);
  void drop(const json& args);

  void startLoad();
  Task<void> load(PageTasks::Ticket ticket);
  void selectDataset(std::size_t index);
  Task<void> loadDocuments(PageTasks::Ticket ticket, std::string datasetId);
  Task<void> readFeed(PageTasks::Ticket ticket, std::uint64_t read, std::string datasetId);
  // Writes the shown state; `before` is what the box returns to when the write fails.
  Task<void> saveFeed(PageTasks::Ticket ticket, bool before, KnowledgeDataset dataset);
  Task<void> confirmAndDelete(PageTasks::Ticket ticket, std::string datasetId, KnowledgeDocument document);
  Task<void> handOverFiles(PageTasks::Ticket ticket, std::optional<std::uint64_t> dropId);
  void publish();

  PageContext& context_;
  KnowledgeState state_;
  std::uint64_t feedReads_ = 0;  // a read whose number is no longer this one is dropped
  PageTasks tasks_;
};

}  // namespace tavrel
