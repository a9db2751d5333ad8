#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/chat/stream/stream_callbacks.hpp"
#include "core/services/identity_lookup.hpp"
#include "core/services/service_client.hpp"

namespace tavrel {

struct AgentFile {
  std::string name;
  std::string mimeType;                      // empty: "application/octet-stream"
  std::shared_ptr<const std::string> bytes;  // shared with the staged file; null: empty
};

// One user message to the agent.
struct AgentRequest {
  std::string message;
  std::optional<std::string> context;
  std::optional<bool> temporary;
  std::optional<std::string> conversationId;
  std::vector<AgentFile> files;
  std::optional<std::string> source;
  std::optional<std::string> workspaceId;
  std::optional<std::string> mode;
  std::optional<std::string> userId;
  std::optional<std::string> organisationId;
};

// Posts the message to /ai/chat and reports the answer through `callbacks` as it arrives. It
// never fails: every failure, cancellation of the awaiting coroutine included, ends in onError.
Task<void> streamAgentMessage(ServiceClient& api, IdentityLookup& identity, AgentRequest request,
                              StreamCallbacks callbacks);

}  // namespace tavrel
