#pragma once
#include <random>
#include <string>

#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"

namespace tavrel {

// The page at /onboarding ("page.onboarding"): two steps ask for the company's name and what it
// does; then the organisation and the user's membership are created (unless a membership
// exists), the description is stored as the organisation's `workspace_context`, and the chat opens.
// Intents: "continue" {companyName}, "getStarted" {description}.
class OnboardingPage final : public PageModel {
 public:
  explicit OnboardingPage(PageContext& context);

  void onIntent(std::string_view name, const json& args) override;

 private:
  Task<void> getStarted(PageTasks::Ticket ticket, std::string companyName, std::string description);
  // The user's organisation and membership (made when there is none) and its workspace context.
  Task<void> createWorkspace(PageTasks::Ticket ticket, std::string companyName, std::string description);
  Task<void> writeWorkspaceContext(std::string organisationId, std::string companyName,
                                   std::string description);
  void publish();

  PageContext& context_;
  int step_ = 1;
  std::string companyName_;
  bool busy_ = false;
  std::string error_;
  std::mt19937_64 random_;
  PageTasks tasks_;
};

}  // namespace tavrel
