/*
 * Keeps each conversation's state and pending decision in local storage as one JSON text per
 * conversation. Reading, writing and clearing build the same key, and a storage error never
 * reaches the caller: a failed read looks like an empty entry, and failed writes or removals are
 * dropped.
 */
#include "core/chat/conversation_cache.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kPrefix = "tavrel:conversation:";
constexpr std::string_view kDraft = "draft";

// An empty id counts as none, so both lead to the shared "tavrel:conversation:draft" entry.
bool hasId(const std::optional<std::string>& conversationId) {
  return conversationId && !conversationId->empty();
}

// A part counts only when it is a record, as states and decisions are.
json recordOrNull(const json& value) {
  return value.is_object() ? value : json();
}

json recordOrNull(const json& entry, std::string_view name) {
  const auto it = entry.find(name);
  return it != entry.end() ? recordOrNull(*it) : json();
}

}  // namespace

std::string conversationCacheKey(const std::optional<std::string>& conversationId) {
  return std::string(kPrefix) + (hasId(conversationId) ? *conversationId : std::string(kDraft));
}

ConversationCacheEntry ConversationCache::readConversationCache(
    const std::optional<std::string>& conversationId) const {
  std::optional<std::string> text;
  try {
    text = storage_.get(conversationCacheKey(conversationId));
  } catch (const LocalStorageError&) {
    return {};
  }
  if (!text) return {};
  const json entry = parseJsonObjectOrEmpty(*text);
  // The parts are checked one by one, so a damaged decision does not cost the state beside it.
  return {.state = recordOrNull(entry, "state"), .decision = recordOrNull(entry, "decision")};
}

void ConversationCache::writeConversationCache(const std::optional<std::string>& conversationId,
                                               const json& state, const json& decision) {
  const auto key = conversationCacheKey(conversationId);
  json stored = recordOrNull(state), pending = recordOrNull(decision);
  // With nothing to keep, the old entry is removed, so a later read cannot bring back an outdated
  // state or decision.
  if (stored.is_null() && pending.is_null()) {
    removeEntry(key);
    return;
  }
  // The ordered type writes the fields in the order they are set here.
  ordered_json entry;
  entry["state"] = std::move(stored);
  entry["decision"] = std::move(pending);
  entry["savedAt"] = clock_.nowMs();
  try {
    storage_.set(key, toJsonText(entry));
  } catch (const LocalStorageError&) {
    // A cache that cannot be written is an empty one.
  }
}

void ConversationCache::clearConversationCache(const std::optional<std::string>& conversationId) {
  removeEntry(conversationCacheKey(conversationId));
  // Clearing a conversation with an id clears the draft too; without an id the line above has
  // already removed it.
  if (hasId(conversationId)) removeEntry(conversationCacheKey(std::nullopt));
}

void ConversationCache::removeEntry(const std::string& key) {
  try {
    storage_.remove(key);
  } catch (const LocalStorageError&) {
    // Nothing can be read from such a cache either.
  }
}

}  // namespace tavrel
