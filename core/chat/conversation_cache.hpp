#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_text.hpp"
#include "core/platform/clock.hpp"
#include "core/platform/local_storage.hpp"

namespace tavrel {

// What the cache keeps of one conversation; each part is null when absent.
struct ConversationCacheEntry {
  json state;     // the ConversationState of the decision service
  json decision;  // the Decision still waiting for the user
};

// "tavrel:conversation:" + id, or the draft entry's key when there is no id (or an empty one).
std::string conversationCacheKey(const std::optional<std::string>& conversationId);

// The local cache of each conversation's decision state and pending decision, plus the draft
// entry of a conversation the server has not named yet. A cache that cannot be read or written
// behaves as an empty one: no operation fails, and an unreadable entry spoils only itself.
class ConversationCache {
 public:
  ConversationCache(LocalStorage& storage, const Clock& clock) : storage_(storage), clock_(clock) {}

  ConversationCacheEntry readConversationCache(const std::optional<std::string>& conversationId) const;
  // Stores state, decision and savedAt (now) when there is a state or a decision; removes the
  // entry when there is neither.
  void writeConversationCache(const std::optional<std::string>& conversationId, const json& state,
                              const json& decision);
  // Removes the entry; with an id also the draft entry.
  void clearConversationCache(const std::optional<std::string>& conversationId);

 private:
  void removeEntry(const std::string& key);

  LocalStorage& storage_;
  const Clock& clock_;
};

}  // namespace tavrel
