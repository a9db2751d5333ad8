#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/chat/agent_stream.hpp"
#include "core/chat/conversation_endpoints.hpp"
#include "tests/integration/core_fixture.hpp"

namespace tavrel::test {

// What one answer reported through its callbacks.
struct StreamRecord {
  std::vector<std::string> tokens;
  std::vector<std::string> events;  // every other callback, in order, e.g. "tool_start:x"
  std::vector<AgentCompletion> completions;
  std::vector<std::pair<std::string, std::string>> errors;  // message, code

  std::string text() const;
};

// The demo account signed in on the sandbox, with the agent's faults and received bodies reset.
class AgentFixture : public CoreFixture {
 protected:
  void SetUp() override;

  StreamRecord stream(AgentRequest request, App* on = nullptr);
  // Cancels the stream through the awaiting coroutine's slot once `cancelWhen` holds.
  StreamRecord streamCancelled(AgentRequest request,
                               const std::function<bool(const StreamRecord&)>& cancelWhen);
  ConversationEndpoints endpoints(App& on) {
    return ConversationEndpoints(on.api(), on.identity(), on.config().appwriteDatabase);
  }

  // Where listConversationDocuments reads.
  std::string conversationDocumentsPath() const {
    return "/api/databases/" + app->config().appwriteDatabase + "/collections/ai_conversations/documents";
  }

  // A new account without a workspace, signed in on an App of its own.
  std::unique_ptr<App> newSignedInApp(CredentialStore& store);
  std::string userIdOf(App& on) { return run(on.identity().currentUserId()); }
  // Imports `rows` (column → text) as the demo organisation's dataset `name`, as a file import does.
  void importRows(const std::string& name, const std::vector<json>& rows);
};

}  // namespace tavrel::test
