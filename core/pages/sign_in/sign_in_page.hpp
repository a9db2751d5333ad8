#pragma once
#include <string>

#include "core/page/human_check.hpp"
#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"

namespace tavrel {

// What the sign-in form holds when it is submitted.
struct SignInForm {
  std::string name;
  std::string organisation;
  std::string email;
  std::string password;
};

// The registration request of the create-account mode: the name falls back to the e-mail, the
// organisation to the name (or the e-mail) followed by "'s Organisation".
json registrationRequest(const SignInForm& form, const std::string& captchaToken);

// The page at /auth ("page.signIn"): signs a user in, or creates an account from the short form,
// once the human check is passed; then moves to the chat, or to onboarding without a workspace.
// Intents: "switchMode", "submit" {name, organisation, email, password}, "humanCheck".
class SignInPage final : public PageModel {
 public:
  // `returnPath`: where a member goes once signed in (the guarded page a guest asked for).
  SignInPage(PageContext& context, std::string returnPath = "/");

  void onIntent(std::string_view name, const json& args) override;

 private:
  enum class Mode { SignIn, CreateAccount };

  Task<void> leaveWhenSignedIn(PageTasks::Ticket ticket);
  Task<void> submit(PageTasks::Ticket ticket, Mode mode, SignInForm form, std::string captchaToken);
  // Registers (when asked), signs in and answers where the user goes next.
  Task<std::string> signIn(PageTasks::Ticket ticket, Mode mode, SignInForm form, std::string captchaToken);
  void publish();

  PageContext& context_;
  std::string returnPath_;
  Mode mode_ = Mode::SignIn;
  std::string error_;
  bool busy_ = false;
  HumanCheck humanCheck_;
  PageTasks tasks_;
};

}  // namespace tavrel
