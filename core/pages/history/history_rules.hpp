#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/conversation_endpoints.hpp"

namespace tavrel {

// The pill shown beside a conversation's name for the place it was started.
struct SourceBadge {
  std::string_view label;
  std::string_view background;
  std::string_view text;
  std::string_view border;
};

// The badge of a known source; none for an absent or unlisted one.
std::optional<SourceBadge> sourceBadgeOf(const std::optional<std::string>& source);

// Newest change first; a conversation without a time sorts last. Ties keep their order.
void sortByUpdate(std::vector<ConversationSummary>& conversations);

// The moment shown under a conversation's name, in milliseconds: its last change, else its
// creation; none when both are 0 or unreadable.
std::optional<double> shownTimeMs(const ConversationSummary& conversation);

}  // namespace tavrel
