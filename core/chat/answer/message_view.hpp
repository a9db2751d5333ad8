#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_text.hpp"
#include "core/chat/import/chat_message.hpp"

namespace tavrel {

// One message as the view draws it (MessageView of web/src/chat/ChatStates.ts): assistant
// Markdown rendered to safe HTML, user text as it stands, sources, footer, dataset card and the
// selected rich response.
json messageView(const ChatMessage& message, std::string_view locale);

// "{tokens} tokens · {seconds}s", either part alone, or "" for no footer.
std::string messageFooter(const json& usage, std::optional<double> elapsedMs, std::string_view locale);

}  // namespace tavrel
