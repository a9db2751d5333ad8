/*
 * Runs the sign-up conversation as a chain of requests to one endpoint, each answered with the
 * agent's next turn. The constructor or a passed human check starts it, each accepted "send" posts
 * one answer, and a reply that reports completion leads on to the sign-in and a delayed move home.
 * busy_ lets one answer through at a time, and registration_, once set, ends the input for good.
 * The coroutines test their ticket after waiting, before they touch the page again.
 */
#include "core/pages/registration/registration_page.hpp"

#include "core/base/white_space.hpp"
#include "core/page/attempt.hpp"

namespace tavrel {
namespace {

constexpr std::size_t kMaxEchoLength = 12;
constexpr std::string_view kPasswordStep = "password";

}  // namespace

// Counts characters, not bytes, so the echo matches what was typed: "ä" is C3 A4, of which only C3
// counts, and a password of 20 characters shows 12 dots.
std::string passwordEcho(std::string_view password) {
  std::size_t characters = 0;
  for (unsigned char byte : password)
    if ((byte & 0xC0) != 0x80) ++characters;  // continuation bytes belong to the character before
  std::string echo;
  for (std::size_t i = 0; i < std::min(characters, kMaxEchoLength); ++i) echo += "•";
  return echo;
}

RegistrationPage::RegistrationPage(PageContext& context)
    : context_(context), humanCheck_(context, false), tasks_(context.windowTasks()) {
  publish();
  startWhenAllowed();
}

void RegistrationPage::onIntent(std::string_view name, const json& args) {
  if (name == "humanCheck") {
    if (!humanCheck_.onWidgetCallback(args)) return;
    publish();
    startWhenAllowed();
  } else if (name == "send") {
    const auto answer = std::string(trimWhiteSpace(stringField(args, "text").value_or("")));
    // Blank text, a second answer while one is under way and anything after completion are dropped
    // without a sign to the view.
    if (answer.empty() || busy_ || registration_) return;
    error_.clear();
    busy_ = true;
    ++answersTaken_;
    messages_.push_back({"user", step_ == kPasswordStep ? passwordEcho(answer) : answer});
    publish();
    tasks_.spawn(send(tasks_.ticket(), answer));
  }
}

void RegistrationPage::startWhenAllowed() {
  if (started_ || (humanCheck_.required() && !humanCheck_.token())) return;
  // Set before the request goes out, so another human check callback meanwhile cannot open a
  // second conversation.
  started_ = true;
  publish();
  tasks_.spawn(start(tasks_.ticket(), humanCheck_.token()));
}

Task<void> RegistrationPage::start(PageTasks::Ticket ticket, std::optional<std::string> captchaToken) {
  json request = json::object();
  if (captchaToken) request["captchaToken"] = *captchaToken;
  auto answer = co_await attempt(context_.api().apiPost("/onboarding/chat", std::move(request)));
  if (!ticket.current()) co_return;
  if (!answer) {
    // startWhenAllowed returns at once while started_ is set, so it is cleared to let the next
    // human check callback try again.
    started_ = false;
    humanCheck_.reset();
    error_ = answer.failureText("Could not start registration.");
  } else {
    messages_.clear();
    takeTurn(*answer);
  }
  publish();
}

Task<void> RegistrationPage::send(PageTasks::Ticket ticket, std::string answer) {
  // Taken before takeTurn moves step_ on, as it decides whether this answer is the password to
  // keep.
  const bool passwordAnswer = step_ == kPasswordStep;
  json request{{"sessionId", sessionId_}, {"message", answer}};
  auto replied = co_await attempt(context_.api().apiPost("/onboarding/chat", std::move(request)));
  if (!ticket.current()) co_return;
  if (!replied) {
    error_ = replied.failureText("The agent could not continue. Please try again.");
    busy_ = false;
    publish();
    co_return;
  }
  const auto& reply = *replied;
  // Kept only once the server has answered; a further password answer replaces it, so the sign-in
  // uses the last one.
  if (passwordAnswer) password_ = answer;
  takeTurn(reply);
  const auto registration = reply.find("registration");
  if (reply.value("done", json()) == true && registration != reply.end() && registration->is_object()) {
    registration_ = Registration{stringField(*registration, "email").value_or(""),
                                 stringField(*registration, "organisationName").value_or("")};
    // Published before the sign-in, so the view shows completion while that still runs; a failed
    // sign-in keeps registration_ and only adds an error.
    publish();
    co_await signIn(ticket, *registration_);
    if (!ticket.current()) co_return;
  }
  busy_ = false;
  publish();
}

Task<void> RegistrationPage::signIn(PageTasks::Ticket ticket, Registration registration) {
  // Emptied before the wait, so password_ holds nothing after this one try, whether it succeeds or
  // not.
  auto password = std::exchange(password_, std::nullopt).value_or("");
  auto session = co_await attempt(
      context_.account().createEmailPasswordSession(registration.email, std::move(password)));
  if (!ticket.current()) co_return;
  if (!session) {
    error_ = session.failureText("Account created. Please sign in with your email and password.");
    co_return;
  }
  context_.identity().clearIdentityCache();
  context_.api().clearAuthCache();
  // A task of its own, so that send can finish and publish while the delay runs.
  tasks_.spawn(moveHomeLater(ticket));
}

Task<void> RegistrationPage::moveHomeLater(PageTasks::Ticket ticket) {
  co_await context_.clock().sleepFor(kMoveDelay);
  if (ticket.current()) context_.navigate("/", true);
}

// A member the answer lacks leaves the former value: a reply without "step" keeps the current
// step.
void RegistrationPage::takeTurn(const json& answer) {
  if (!answer.is_object()) return;
  if (auto sessionId = stringField(answer, "sessionId")) sessionId_ = std::move(*sessionId);
  if (auto step = stringField(answer, "step")) step_ = std::move(*step);
  if (auto reply = stringField(answer, "reply"); reply && !reply->empty())
    messages_.push_back({"agent", *reply});
}

void RegistrationPage::publish() {
  const bool finished = registration_.has_value();
  json messages = json::array();
  for (const auto& message : messages_) messages.push_back({{"role", message.role}, {"text", message.text}});
  std::string placeholder = "Type your answer…";
  if (finished)
    placeholder = "Registration complete";
  else if (step_ == kPasswordStep)
    placeholder = "Password (at least 8 characters)";
  context_.publish("page.registration",
                   {
                       {"messages", std::move(messages)},
                       {"busy", busy_},
                       {"error", error_.empty() ? json() : json(error_)},
                       {"registration", finished ? json{{"email", registration_->email},
                                                        {"organisationName", registration_->organisationName}}
                                                 : json()},
                       {"input",
                        {{"placeholder", placeholder},
                         {"masked", step_ == kPasswordStep},
                         {"disabled", busy_ || finished},
                         {"answersTaken", answersTaken_}}},
                       {"overlay", humanCheck_.required() && !started_},
                       {"humanCheck", humanCheck_.viewState()},
                   });
}

}  // namespace tavrel
