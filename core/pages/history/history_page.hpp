#pragma once
#include <string>

#include "core/chat/conversation_endpoints.hpp"
#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"
#include "core/pages/history/history_view.hpp"

namespace tavrel {

// The page at /sessions ("page.history"): the user's conversations started in the portal and in
// this client, newest first, to reopen, rename or delete. It loads when it opens, on Refresh and
// whenever the user comes back to the window.
// Intents: "refresh", "open" {id}, "rename" {id}, "save" {id, name}, "cancelRename",
// "delete" {id}, "filter" {text}.
class HistoryPage final : public PageModel {
 public:
  explicit HistoryPage(PageContext& context);

  void onIntent(std::string_view name, const json& args) override;
  void windowReturned() override;

 private:
  void refresh(const json& args);
  void open(const json& args);
  void rename(const json& args);
  void save(const json& args);
  void cancelRename(const json& args);
  void remove(const json& args);
  void filter(const json& args);

  void startLoad();
  Task<void> load(PageTasks::Ticket ticket);
  Task<void> saveName(PageTasks::Ticket ticket, std::string id, std::string name);
  Task<void> confirmAndDelete(PageTasks::Ticket ticket, std::string id);
  // Publishes the rows and the page; after a change of the filter alone, only the page.
  void publish();
  void publishPage();

  PageContext& context_;
  ConversationEndpoints endpoints_;
  HistoryState state_;
  ListRows rows_{"page.history.rows"};
  PageTasks tasks_;
};

}  // namespace tavrel
