#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"
#include "core/pages/data/data_view.hpp"

namespace tavrel {

// The page at /data ("page.data"): everything the agent can draw on (integrations and their
// endpoints, stored datasets, knowledge documents), to look at; files and questions go to the
// chat. It loads when it opens and on Refresh.
// Intents: "refresh", "tab" {id}, "search" {text}, "askTavrel", "askAbout" {id}, "chooseFiles",
// "drop" {dropId}.
class DataPage final : public PageModel {
 public:
  explicit DataPage(PageContext& context);

  void onIntent(std::string_view name, const json& args) override;

 private:
  void refresh(const json& args);
  void tab(const json& args);
  void search(const json& args);
  void askTavrel(const json& args);
  void askAbout(const json& args);
  void chooseFiles(const json& args);
  void drop(const json& args);

  void startLoad();
  Task<void> load(PageTasks::Ticket ticket);
  Task<std::vector<DataSourceEntry>> listEntries();
  Task<void> handOverFiles(PageTasks::Ticket ticket, std::optional<std::uint64_t> dropId);
  // The rows go out when the entries change; the page with every change.
  void publishRows();
  void publish();

  PageContext& context_;
  DataState state_;
  ListRows rows_{"page.data.rows"};
  PageTasks tasks_;
};

}  // namespace tavrel
