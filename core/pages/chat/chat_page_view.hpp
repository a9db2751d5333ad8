#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/json_text.hpp"

namespace tavrel {

// A file waiting in the composer.
struct StagedFileShown {
  std::string name;
  std::uint64_t size = 0;
};

// What the chat page shows, gathered from its parts (ChatPage::shown).
struct ChatPageShown {
  std::string mode = "agent";  // "agent" or "chat"
  double headerTokens = 0;
  std::string locale;
  std::string notice;
  std::string companyName;
  std::vector<std::string> prompts;

  std::string input;
  std::uint64_t inputRevision = 0;
  std::vector<StagedFileShown> staged;
  bool verified = true;  // no human check is asked for
  json humanCheck;       // its view state, shown while not verified

  bool hasMessages = false;
  bool sending = false;   // the agent call runs
  bool thinking = false;  // the agent is thinking
  bool partial = false;   // part of the answer arrived
  bool evaluating = false;
  bool hasLastQuestion = false;

  json decision;         // the decision waiting for an answer, or null
  json interaction;      // the interaction the last answer asked for, or null
  json interactionView;  // the card or the secure form that shows it
  bool importCardOpen = false;
  json importCard;  // its view state
};

// The "page.chat" slice (ChatPageState of web/src/pages/chat/ChatStates.ts).
json chatPageView(const ChatPageShown& shown);

}  // namespace tavrel
