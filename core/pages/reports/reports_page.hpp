#pragma once
#include <string>

#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"
#include "core/pages/reports/reports_view.hpp"

namespace tavrel {

// The page at /reports ("page.reports"): the reports the agent saved (server documents and the
// older `agent_reports` entries), one at a time in the viewer, exported as Markdown files.
// Intents: "refresh", "create", "view" {id}, "closeViewer", "download" {id}, "delete" {id}.
class ReportsPage final : public PageModel {
 public:
  explicit ReportsPage(PageContext& context);

  void onIntent(std::string_view name, const json& args) override;

 private:
  void refresh(const json&);
  void create(const json&);
  void view(const json& args);
  void closeViewer(const json&);
  void download(const json& args);
  void remove(const json& args);

  Task<void> load(PageTasks::Ticket ticket);
  // The open report's whole content rendered off the core thread, once its opening part was shown.
  Task<void> renderWhole(PageTasks::Ticket ticket, std::string id, std::string content);
  Task<void> exportReport(PageTasks::Ticket ticket, std::string fileName, std::string text);
  Task<void> deleteReport(PageTasks::Ticket ticket, ReportEntry report);
  Task<void> deleteOlderEntry(const std::string& id);
  const ReportEntry* reportOf(const std::string& id) const;
  void publish();

  PageContext& context_;
  ReportsState state_;
  PageTasks tasks_;
  PageTasks loads_;
};

}  // namespace tavrel
