#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/services/identity_lookup.hpp"
#include "core/services/service_client.hpp"

namespace tavrel {

struct ConversationSummary {
  std::string id;
  std::string name;
  double created_at = 0;
  double updated_at = 0;
  std::optional<std::string> source;
  json toJson() const;
};

// A message of a stored conversation, in the chat's message shape.
struct LoadedMessage {
  std::string role;  // "user" or "assistant"
  std::string content;
  json sources = json::array();  // [{name, url?}]
  json richResponse;
  json interaction;
  json usage;
  std::optional<double> elapsedMs;
};

// A conversation endpoint refused or could not be reached; what() names the operation and status.
class ConversationError : public ShownFailure {
 public:
  using ShownFailure::ShownFailure;
};

ConversationSummary conversationSummaryOf(const json& record);

// The conversation endpoints of the Tavrel API. Unlike apiRequest they do not retry on 401.
class ConversationEndpoints {
 public:
  ConversationEndpoints(ServiceClient& api, IdentityLookup& identity, std::string databaseId)
      : api_(api), identity_(identity), databaseId_(std::move(databaseId)) {}

  Task<std::vector<ConversationSummary>> listConversations(std::string sourceFilter);
  // Never fails: an empty list.
  Task<std::vector<ConversationSummary>> listConversationDocuments(std::string sourceFilter);
  Task<std::vector<LoadedMessage>> loadConversationMessages(std::string conversationId);
  Task<void> deleteConversation(std::string conversationId);
  Task<void> renameConversation(std::string conversationId, std::string name);

 private:
  struct Answer {
    int status = 0;
    bool timedOut = false;  // no answer in time (status 0)
    json body = json::object();
    bool readable = false;  // the body was a JSON object
    bool ok() const { return status >= 200 && status <= 299; }
  };
  // Status 0 when the service could not be reached.
  // `renewed`: the token was just renewed after a refusal, and is not renewed again.
  Task<Answer> send(std::string method, std::string path, std::optional<json> body, bool renewed = false);

  ServiceClient& api_;
  IdentityLookup& identity_;
  std::string databaseId_;
};

}  // namespace tavrel
