/*
 * Runs the form that signs a user in or creates an account, then navigates away. The constructor
 * shows the form and looks for an existing session; intents switch the mode, feed the human check
 * or start a submission. A submission runs submit, which wraps signIn so that a failure becomes
 * text on the form and a success becomes the path to open. busy_ allows one submission at a time,
 * and tickets keep a task that is no longer current from changing the page.
 */
#include "core/pages/sign_in/sign_in_page.hpp"

#include "core/page/attempt.hpp"
#include "core/services/identity_lookup.hpp"
#include "core/services/memberships.hpp"

namespace tavrel {
namespace {

std::string textArg(const json& args, std::string_view name) {
  return stringField(args, name).value_or("");
}

}  // namespace

json registrationRequest(const SignInForm& form, const std::string& captchaToken) {
  const auto& name = form.name.empty() ? form.email : form.name;
  return {{"name", name},
          {"email", form.email},
          {"password", form.password},
          {"organisationName", form.organisation.empty() ? name + "'s Organisation" : form.organisation},
          {"captchaToken", captchaToken}};
}

SignInPage::SignInPage(PageContext& context, std::string returnPath)
    : context_(context),
      returnPath_(std::move(returnPath)),
      humanCheck_(context, true),
      tasks_(context.windowTasks()) {
  // Publishing first shows the form at once, without waiting for the session lookup.
  publish();
  tasks_.spawn(leaveWhenSignedIn(tasks_.ticket()));
}

void SignInPage::onIntent(std::string_view name, const json& args) {
  if (name == "switchMode") {
    mode_ = mode_ == Mode::SignIn ? Mode::CreateAccount : Mode::SignIn;
    publish();
  } else if (name == "humanCheck") {
    // A submit that arrives while busy_ is set matches no branch and is dropped.
    if (humanCheck_.onWidgetCallback(args)) publish();
  } else if (name == "submit" && !busy_) {
    error_.clear();
    // This return comes before busy_ is set, so the user can submit again once the check is done.
    if (!humanCheck_.token()) {
      error_ = "Please complete the CAPTCHA verification.";
      publish();
      return;
    }
    SignInForm form{textArg(args, "name"), textArg(args, "organisation"), textArg(args, "email"),
                    textArg(args, "password")};
    busy_ = true;
    publish();
    // The task gets its own mode, form and token. Switching the mode while it runs changes what
    // the form shows but not the submission under way.
    tasks_.spawn(submit(tasks_.ticket(), mode_, std::move(form), *humanCheck_.token()));
  }
}

Task<void> SignInPage::leaveWhenSignedIn(PageTasks::Ticket ticket) {
  // Having no session is an ordinary case here, so attempt takes the failure and no error is
  // shown.
  const auto account = co_await attempt(context_.account().getAccount());
  // Without a session the form stays.
  if (account && ticket.current()) context_.navigate(returnPath_, true);
}

Task<void> SignInPage::submit(PageTasks::Ticket ticket, Mode mode, SignInForm form,
                              std::string captchaToken) {
  auto destination = co_await attempt(signIn(ticket, mode, std::move(form), std::move(captchaToken)));
  // A stale task must stop before it touches busy_, the error or navigation.
  if (!ticket.current()) co_return;
  busy_ = false;
  if (!destination) {
    // A failed attempt starts the human check over, and the publish at the end shows the reset
    // check together with the error.
    humanCheck_.reset();
    error_ = destination.failureText("Authentication failed");
  } else {
    context_.navigate(*destination);
  }
  publish();
}

Task<std::string> SignInPage::signIn(PageTasks::Ticket ticket, Mode mode, SignInForm form,
                                     std::string captchaToken) {
  // Registration must succeed before the session is created, as the account has to exist first; if
  // it throws, the steps below are skipped. The empty path returned for a stale ticket is never
  // opened, because submit checks the same ticket.
  if (mode == Mode::CreateAccount) {
    auto request = registrationRequest(form, captchaToken);
    co_await context_.api().apiPost("/onboarding/register", std::move(request));
    if (!ticket.current()) co_return "";
  }
  co_await context_.account().createEmailPasswordSession(form.email, form.password);
  if (!ticket.current()) co_return "";
  // The caches are cleared once the new session exists and before the account is read, so that
  // what they held from before the sign-in is not used for it.
  context_.identity().clearIdentityCache();
  context_.api().clearAuthCache();
  auto account = co_await context_.account().getAccount();
  // A newly created account goes to "/" without a membership lookup, and the return path is not
  // used for it.
  if (!ticket.current() || mode != Mode::SignIn) co_return "/";
  // A member goes to the page first asked for, a user without a membership to "/onboarding". Only
  // an ApiError is absorbed here; other exceptions reach submit and appear as a failed sign-in.
  try {
    const auto membership =
        co_await firstMembership(context_.account(), stringField(account, "$id").value_or(""));
    co_return membership ? returnPath_ : "/onboarding";
  } catch (const ApiError& e) {
    // Not knowing is not "no workspace": the guard of the page asked for shows the failure and a
    // retry.
    logFailedLookup("membership lookup", e);
  }
  co_return returnPath_;
}

// Sends the complete slice each time, so no member keeps an older value. While busy, the waiting
// text replaces the button's text in both modes, and an empty error is sent as null.
void SignInPage::publish() {
  const bool signIn = mode_ == Mode::SignIn;
  context_.publish("page.signIn", {
                                      {"mode", signIn ? "signIn" : "createAccount"},
                                      {"title", signIn ? "Sign in" : "Create account"},
                                      {"subtitle", signIn ? "Welcome back" : "Get started with Tavrel"},
                                      {"submitText", busy_    ? "Please wait..."
                                                     : signIn ? "Sign in"
                                                              : "Create account"},
                                      {"switchText", signIn ? "Don't have an account? Sign up"
                                                            : "Already have an account? Sign in"},
                                      {"busy", busy_},
                                      {"error", error_.empty() ? json() : json(error_)},
                                      {"humanCheck", humanCheck_.viewState()},
                                  });
}

}  // namespace tavrel
