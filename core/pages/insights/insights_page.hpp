#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"
#include "core/pages/insights/insight.hpp"

namespace tavrel {

// The AI Feed at /feed and /ai-feed ("page.insights"): the insights the service found, in three
// tabs with counters; Generate asks the service for new ones, Investigate hands one to the agent.
// Opening the page marks every loaded insight read.
// Intents: "refresh", "generate", "selectTab" {tab}, "investigate" {id}.
class InsightsPage final : public PageModel {
 public:
  explicit InsightsPage(PageContext& context);

  void onIntent(std::string_view name, const json& args) override;

 private:
  void refresh(const json& args);
  void generate(const json& args);
  void selectTab(const json& args);
  void investigate(const json& args);

  // Loads the list; the loading flag is set before.
  Task<void> load(PageTasks::Ticket ticket);
  Task<void> generateInsights(PageTasks::Ticket ticket);
  Task<void> startInvestigation(PageTasks::Ticket ticket, std::string insightId);
  Task<void> markRead(PageTasks::Ticket ticket);
  void publish();

  PageContext& context_;
  std::vector<Insight> insights_;
  bool loading_ = true;
  bool generating_ = false;
  std::string error_;
  std::string tab_ = "open";
  PageTasks tasks_;
};

}  // namespace tavrel
