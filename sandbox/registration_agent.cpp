/*
 * Runs sign-up as a small state machine: the text in `step` moves from name to organisation,
 * email, password and done, and each message is taken as the answer to the current step. An answer
 * that is refused leaves the step alone, so the same question stays open. The account is created
 * only at the password step, from the values gathered before it. Conversations live in a map with
 * a fixed upper size, where starting a new one can push out the oldest.
 */
#include "sandbox/registration_agent.hpp"

#include <algorithm>

#include "sandbox/appwrite_error.hpp"
#include "sandbox/appwrite_ids.hpp"
#include "sandbox/workspace_records.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::size_t kMaxNameCharacters = 128;

// Counts characters rather than bytes by skipping UTF-8 continuation bytes, whose top two bits are
// 10. "é" is the bytes c3 a9 and counts as 1, so accented names get the full limit.
std::size_t characterCount(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](unsigned char c) { return (c & 0xc0) != 0x80; }));
}

}  // namespace

// Reports the step as it is at the time of the call, so change the step before building the reply.
Json RegistrationAgent::turn(const std::string& sessionId, const Conversation& conversation,
                             std::string reply) const {
  return Json{{"sessionId", sessionId}, {"step", conversation.step}, {"reply", std::move(reply)}};
}

Json RegistrationAgent::start() {
  // Makes room before inserting, so the map never exceeds the limit. The conversation started
  // first goes, even if still in use; its next message then finds no session.
  if (conversations_.size() >= kMaxConversations) {
    const auto oldest =
        std::min_element(conversations_.begin(), conversations_.end(),
                         [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
    conversations_.erase(oldest);
  }
  const auto sessionId = "reg_" + uniqueId(services_.clock);
  // The rising counter gives the age of a conversation, which the map's sorting by session id does
  // not. The reference is to the stored copy.
  auto& conversation = conversations_[sessionId] = Conversation{"name", {}, {}, {}, ++started_};
  return turn(
      sessionId, conversation,
      "Hi! I'm the Tavrel registration assistant. I'll set up your account and your workspace in a few "
      "questions.\n\nWhat's your name?");
}

std::optional<Json> RegistrationAgent::answer(const std::string& sessionId, const std::string& message) {
  const auto found = conversations_.find(sessionId);
  if (found == conversations_.end()) return std::nullopt;
  auto& conversation = found->second;
  // This is a reference, so it changes along with `conversation.step`; each branch below returns
  // after moving the step, so one message cannot run through two steps.
  const auto& step = conversation.step;
  // Finished conversations stay in the map and keep giving this reply, so a repeated message
  // cannot create a second account.
  if (step == "done") return turn(sessionId, conversation, "Your account is ready. Please sign in.");
  if (message.empty()) return turn(sessionId, conversation, "I didn't catch that. Could you say it again?");
  if (step == "name") {
    if (characterCount(message) > kMaxNameCharacters)
      return turn(sessionId, conversation, "That name is too long. Please keep it under 128 characters.");
    conversation.name = message;
    conversation.step = "organisation";
    return turn(sessionId, conversation,
                "Nice to meet you, " + message + "! What's the name of your organisation or client?");
  }
  if (step == "organisation") {
    if (characterCount(message) > kMaxNameCharacters)
      return turn(sessionId, conversation, "That name is too long. Please keep it under 128 characters.");
    conversation.organisation = message;
    conversation.step = "email";
    return turn(sessionId, conversation, "Great. Which e-mail address should your account use?");
  }
  if (step == "email") {
    if (!isValidEmail(message))
      return turn(sessionId, conversation, "That doesn't look like an e-mail address. Could you check it?");
    // Catches a taken address early, but it can still be registered before the password arrives;
    // `createAccount` handles that case.
    if (services_.accounts.userByEmail(message))
      return turn(sessionId, conversation,
                  "There is already an account with that e-mail address. Please use another one, or sign in "
                  "instead.");
    conversation.email = message;
    conversation.step = "password";
    return turn(sessionId, conversation, "Last step: choose a password (at least 8 characters).");
  }
  // Only the password step gets this far. The password is passed straight on and not kept in the
  // conversation.
  auto reply = createAccount(conversation, message);
  auto answer = turn(sessionId, conversation, std::move(reply));
  // `createAccount` moves the step through its reference, and reaches "done" only on success, so
  // this tells success from a refusal.
  if (conversation.step == "done") {
    answer["done"] = true;
    answer["registration"] =
        Json{{"email", conversation.email}, {"organisationName", conversation.organisation}};
  }
  return answer;
}

std::string RegistrationAgent::createAccount(Conversation& conversation, const std::string& password) {
  UserRecord user;
  try {
    user = services_.accounts.create("unique()", conversation.email, password, conversation.name);
  } catch (const AppwriteError& e) {
    // Goes back one step with name and organisation kept; the user gives another address and then
    // a password again.
    if (e.status == 409) {
      conversation.step = "email";
      return "Someone just registered that e-mail address. Which other address should your account use?";
    }
    // The step stays at "password", so the next message is tried as a new one.
    return "I couldn't use that password: it must be between 8 and 256 characters long. Please choose "
           "another one.";
  }
  // The workspace needs the created user, and the step becomes "done" only after both exist.
  addWorkspace(services_, user, conversation.organisation);
  conversation.step = "done";
  // Takes the address as the account holds it, so the client is told the one to sign in with.
  conversation.email = user.email;
  return "All set! Your account and the workspace \"" + conversation.organisation + "\" are ready.";
}

}  // namespace tavrel::sandbox
