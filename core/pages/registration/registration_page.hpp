#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/page/human_check.hpp"
#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"

namespace tavrel {

// How a password answer shows in the conversation: one "•" per character, at most 12.
std::string passwordEcho(std::string_view password);

// The page at /register ("page.registration"): a conversation with the Tavrel API's registration
// agent, which asks for what it needs, creates the account and the workspace; the page then
// signs the new user in. On a web host nothing is sent until the human check is passed.
// Intents: "send" {text}, "humanCheck".
class RegistrationPage final : public PageModel {
 public:
  static constexpr std::chrono::milliseconds kMoveDelay{1200};

  explicit RegistrationPage(PageContext& context);

  void onIntent(std::string_view name, const json& args) override;

 private:
  struct Message {
    std::string role;  // "agent" or "user"
    std::string text;
  };
  struct Registration {
    std::string email;
    std::string organisationName;
  };

  void startWhenAllowed();
  Task<void> start(PageTasks::Ticket ticket, std::optional<std::string> captchaToken);
  Task<void> send(PageTasks::Ticket ticket, std::string answer);
  Task<void> signIn(PageTasks::Ticket ticket, Registration registration);
  Task<void> moveHomeLater(PageTasks::Ticket ticket);
  // Takes sessionId, step and the reply of an answer of the agent.
  void takeTurn(const json& answer);
  void publish();

  PageContext& context_;
  std::vector<Message> messages_;
  std::string sessionId_;
  std::string step_ = "greet";
  bool busy_ = false;
  std::string error_;
  std::optional<Registration> registration_;
  HumanCheck humanCheck_;
  std::optional<std::string> password_;  // in memory only, until the automatic sign-in
  bool started_ = false;
  std::uint64_t answersTaken_ = 0;  // the view empties its input when this grows
  PageTasks tasks_;
};

}  // namespace tavrel
