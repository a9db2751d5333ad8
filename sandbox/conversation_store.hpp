#pragma once
// The agent's conversations and their exchanges, kept as documents of the configured database:
// `ai_conversations` (also listed through the documents endpoint) and `ai_chat_messages`. Each
// belongs to the user who started it; no one else sees it. A conversation also carries the
// decision service's state and the status of its last agent call.
#include <optional>
#include <string>
#include <vector>

#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

inline constexpr std::string_view kConversations = "ai_conversations";
inline constexpr std::string_view kConversationMessages = "ai_chat_messages";

// One question and its answer, as the messages endpoint returns it.
struct Exchange {
  std::string query;
  std::string answer;
  Json sources = Json::array();
  Json usage;         // a record or null
  Json richResponse;  // a record or null
};

class ConversationStore {
 public:
  explicit ConversationStore(const SandboxServices& services) : services_(services) {}

  StoredDocument create(const std::string& userId, const std::optional<std::string>& organisationId,
                        const std::string& name, const std::string& source);
  // The conversation when it exists and belongs to `userId`.
  std::optional<StoredDocument> owned(const std::string& userId, const std::string& conversationId) const;
  // The user's conversations, most recently updated first.
  std::vector<StoredDocument> ownedBy(const std::string& userId) const;

  void addExchange(StoredDocument& conversation, const Exchange& exchange);
  // The exchanges' models in the order they happened.
  std::vector<Json> exchanges(const StoredDocument& conversation) const;

  void rename(StoredDocument& conversation, const std::string& name);
  // Times as another service may give them (ISO text, seconds or milliseconds); a null keeps one.
  void setTimes(StoredDocument& conversation, const Json& createdAt, const Json& updatedAt);
  void setState(StoredDocument& conversation, const Json& state);
  void setExecutionStatus(StoredDocument& conversation, const std::string& status);
  // Removes the conversation with its exchanges.
  void remove(const StoredDocument& conversation);

 private:
  void touch(StoredDocument& conversation);

  const SandboxServices& services_;
};

// The summary the conversations list gives of a conversation.
Json conversationSummary(const StoredDocument& conversation);

}  // namespace tavrel::sandbox
