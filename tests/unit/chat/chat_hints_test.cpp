/*
 * Checks the Markdown text shown for a failed request: the message behind a bold "Error:",
 * followed for some codes by a paragraph of advice. Each case passes a message, a code and the
 * account address to agentErrorText and compares the whole text.
 */
#include "core/chat/chat_hints.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tavrel {
namespace {

// The two upgrade hints place the account address in a Markdown link, while the network hint does
// not use it. An unlisted code such as STREAM and an empty code both leave just the error line,
// with no blank paragraph after it.
TEST(AgentErrorText, AddsTheHintOfThreeCodes) {
  constexpr std::string_view account = "https://portal.test/account";
  struct Case {
    std::string_view message, code, want;
  };
  for (auto [message, code, want] : std::initializer_list<Case>{
           {"Could not reach the Tavrel API.", "NETWORK",
            "**Error:** Could not reach the Tavrel API.\n\nThe packaged app cannot reach the API. The API's "
            "CORS "
            "allowlist must include the desktop app's origin, or API calls must be routed through the "
            "desktop "
            "shell's HTTP layer."},
           {"No credits", "AI_CREDITS_EXHAUSTED",
            "**Error:** No credits\n\nYour AI credits are exhausted. [Upgrade your "
            "plan](https://portal.test/account) to continue."},
           {"Paid only", "AGENT_MODE_REQUIRES_UPGRADE",
            "**Error:** Paid only\n\nAgent mode requires a paid plan. [Upgrade your "
            "plan](https://portal.test/account) or switch to Chat mode to continue."},
           {"Stream interrupted", "STREAM", "**Error:** Stream interrupted"},
           {"The agent returned an error", "", "**Error:** The agent returned an error"},
       })
    EXPECT_EQ(agentErrorText(message, code, account), want) << code;
}

}  // namespace
}  // namespace tavrel
