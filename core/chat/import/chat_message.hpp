#pragma once
#include <optional>
#include <string>

#include "core/chat/files/imported_dataset.hpp"
#include "core/base/json_text.hpp"

namespace tavrel {

// One entry of the conversation on screen, in conversation order.
struct ChatMessage {
  std::string role;              // "user" or "assistant"
  std::string content;           // user: the words as sent; assistant: Markdown
  bool error = false;            // error notices and "Stopped."
  json sources = json::array();  // [{name, url?}]
  json richResponse;             // a RichResponse record or null
  json interaction;              // an InteractionRequest or null
  json usage;                    // a record or null; its totalTokens is read
  std::optional<double> elapsedMs;
  std::optional<ImportedDataset> datasetCard;  // on a message that announces an import
};

}  // namespace tavrel
