#pragma once
#include <string>
#include <string_view>

namespace tavrel {

// What the chat adds under an agent error of these codes, as Markdown ("" for other codes):
// "NETWORK", "AI_CREDITS_EXHAUSTED", "AGENT_MODE_REQUIRES_UPGRADE". `accountUrl` is the
// portal's plans and billing page.
std::string errorHint(std::string_view code, std::string_view accountUrl);

// The assistant's error message: "**Error:** {message}", then a blank line and the hint of the
// code when it has one.
std::string agentErrorText(std::string_view message, std::string_view code, std::string_view accountUrl);

}  // namespace tavrel
