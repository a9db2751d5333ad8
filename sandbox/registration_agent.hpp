#pragma once
// The Tavrel API's registration agent: a conversation that asks for the name, the organisation,
// the e-mail and the password in turn, checks each answer, then creates the account, its
// organisation and the membership. Conversations are kept in memory.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "sandbox/json.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

class RegistrationAgent {
 public:
  static constexpr std::size_t kMaxConversations = 1000;

  explicit RegistrationAgent(const SandboxServices& services) : services_(services) {}

  // A new conversation: {sessionId, step, reply}.
  Json start();
  // The agent's answer to `message`: {sessionId, step, reply}, with done and registration once the
  // account exists; nothing when there is no such conversation.
  std::optional<Json> answer(const std::string& sessionId, const std::string& message);

 private:
  struct Conversation {
    std::string step;
    std::string name;
    std::string organisation;
    std::string email;
    std::uint64_t order = 0;
  };
  Json turn(const std::string& sessionId, const Conversation& conversation, std::string reply) const;
  std::string createAccount(Conversation& conversation, const std::string& password);

  const SandboxServices& services_;
  std::map<std::string, Conversation> conversations_;
  std::uint64_t started_ = 0;
};

}  // namespace tavrel::sandbox
