/*
 * Turns an agent's error and its code into the Markdown text shown in the chat. Codes are compared
 * exactly, letter case included, and an unknown one leaves the error message without a hint.
 */
#include "core/chat/chat_hints.hpp"

namespace tavrel {

std::string errorHint(std::string_view code, std::string_view accountUrl) {
  const std::string upgrade = "[Upgrade your plan](" + std::string(accountUrl) + ")";
  if (code == "NETWORK")
    return "The packaged app cannot reach the API. The API's CORS allowlist must include the desktop app's "
           "origin, or API calls must be routed through the desktop shell's HTTP layer.";
  if (code == "AI_CREDITS_EXHAUSTED") return "Your AI credits are exhausted. " + upgrade + " to continue.";
  if (code == "AGENT_MODE_REQUIRES_UPGRADE")
    return "Agent mode requires a paid plan. " + upgrade + " or switch to Chat mode to continue.";
  return {};
}

std::string agentErrorText(std::string_view message, std::string_view code, std::string_view accountUrl) {
  auto text = "**Error:** " + std::string(message);
  // The blank line starts a new Markdown paragraph; a single line break would run the hint into
  // the error.
  if (auto hint = errorHint(code, accountUrl); !hint.empty()) text += "\n\n" + hint;
  return text;
}

}  // namespace tavrel
