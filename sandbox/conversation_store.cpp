/*
 * Keeps conversations and their messages as separate documents, tied together by the
 * conversationId in each message. A caller gets a StoredDocument from create, owned or ownedBy and
 * hands it back to the other methods, which change that copy and pass the whole of it to the
 * document store. The caller's copy is therefore current after a call, while a second copy loaded
 * earlier is not and would carry its old values into its own update. Ownership is tested only in
 * owned and ownedBy; the methods that take a document rely on the caller having got it from there.
 */
#include "sandbox/conversation_store.hpp"

#include <algorithm>

#include "sandbox/appwrite_ids.hpp"
#include "sandbox/time_text.hpp"

namespace tavrel::sandbox {
namespace {

// A field that is missing, null or of another type reads as an empty text, so comparisons with an
// id simply fail instead of throwing.
std::string textOf(const Json& data, const char* name) {
  const auto it = data.find(name);
  return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Stored as JSON text, as the service keeps them.
Json encoded(const Json& record) {
  // Null stays null; encoding it would store the text "null", which a reader would take for a
  // record.
  return record.is_null() ? Json() : Json(toText(record));
}

}  // namespace

StoredDocument ConversationStore::create(const std::string& userId,
                                         const std::optional<std::string>& organisationId,
                                         const std::string& name, const std::string& source) {
  // Read once, so the two texts in the data and the two millisecond fields name the same moment.
  const auto now = services_.clock.nowMs();
  StoredDocument conversation{services_.options.databaseId, std::string(kConversations),
                              uniqueId(services_.clock)};
  // `organisationId` (not `organisation_id`) keeps a conversation private to its user.
  conversation.data = Json{{"userId", userId},
                           {"organisationId", organisationId ? Json(*organisationId) : Json()},
                           {"name", name},
                           {"source", source},
                           {"createdAt", isoUtcDate(now)},
                           {"updatedAt", isoUtcDate(now)},
                           {"state", nullptr},
                           {"execution_status", nullptr}};
  conversation.permissions = ownerPermissions(userId);
  conversation.createdBy = userId;
  conversation.createdMs = conversation.updatedMs = now;
  services_.documents.insert(conversation);
  return conversation;
}

std::optional<StoredDocument> ConversationStore::owned(const std::string& userId,
                                                       const std::string& conversationId) const {
  auto conversation = services_.documents.get(services_.options.databaseId, kConversations, conversationId);
  // A conversation of someone else gives the same empty result as one that does not exist, so
  // callers cannot tell the two apart and cannot reveal the difference.
  if (!conversation || textOf(conversation->data, "userId") != userId) return std::nullopt;
  return conversation;
}

std::vector<StoredDocument> ConversationStore::ownedBy(const std::string& userId) const {
  std::vector<StoredDocument> conversations;
  for (auto& conversation : services_.documents.list(services_.options.databaseId, kConversations))
    if (textOf(conversation.data, "userId") == userId) conversations.push_back(std::move(conversation));
  // Sorts by updatedMs and not by the updatedAt in the data, which setTimes may have filled with a
  // number or with text in another form. Conversations of the same millisecond keep the order in
  // which the store listed them.
  std::stable_sort(
      conversations.begin(), conversations.end(),
      [](const StoredDocument& a, const StoredDocument& b) { return a.updatedMs > b.updatedMs; });
  return conversations;
}

void ConversationStore::addExchange(StoredDocument& conversation, const Exchange& exchange) {
  const auto now = services_.clock.nowMs();
  // The message takes its owner from the conversation, so both always carry the same user in their
  // data and permissions.
  const auto userId = textOf(conversation.data, "userId");
  StoredDocument message{services_.options.databaseId, std::string(kConversationMessages),
                         uniqueId(services_.clock)};
  // sources stays a JSON array, while usage and richResponse become strings, so a reader has to
  // parse those two once more.
  message.data = Json{{"conversationId", conversation.id},
                      {"userId", userId},
                      {"query", exchange.query},
                      {"answer", exchange.answer},
                      {"sources", exchange.sources},
                      {"usage", encoded(exchange.usage)},
                      {"richResponse", encoded(exchange.richResponse)},
                      {"createdAt", isoUtcDate(now)}};
  message.permissions = ownerPermissions(userId);
  message.createdBy = userId;
  message.createdMs = message.updatedMs = now;
  services_.documents.insert(message);
  // Runs after the message is stored and moves the conversation to the top of the user's list.
  touch(conversation);
}

// Goes through the messages of all conversations and keeps the matching ones in the store's order,
// without sorting them here. Each model is the stored data plus the document's id and minus
// userId; the encoded fields stay text.
std::vector<Json> ConversationStore::exchanges(const StoredDocument& conversation) const {
  std::vector<Json> models;
  for (const auto& message : services_.documents.list(services_.options.databaseId, kConversationMessages)) {
    if (textOf(message.data, "conversationId") != conversation.id) continue;
    Json model{{"id", message.id}};
    for (const auto& [name, value] : message.data.items())
      if (name != "userId") model[name] = value;
    models.push_back(std::move(model));
  }
  return models;
}

// Changes only what the client reads as times. updatedMs stays as it was, so a conversation given
// an old date keeps its place in ownedBy. The next exchange or rename replaces updatedAt with the
// current time.
void ConversationStore::setTimes(StoredDocument& conversation, const Json& createdAt, const Json& updatedAt) {
  if (!createdAt.is_null()) conversation.data["createdAt"] = createdAt;
  if (!updatedAt.is_null()) conversation.data["updatedAt"] = updatedAt;
  services_.documents.update(conversation);
}

void ConversationStore::rename(StoredDocument& conversation, const std::string& name) {
  conversation.data["name"] = name;
  touch(conversation);
}

// The decision state and the call status are bookkeeping: they do not move the conversation up
// the list as a new exchange or a new name does.
void ConversationStore::setState(StoredDocument& conversation, const Json& state) {
  conversation.data["state"] = state;
  services_.documents.update(conversation);
}

void ConversationStore::setExecutionStatus(StoredDocument& conversation, const std::string& status) {
  conversation.data["execution_status"] = status;
  services_.documents.update(conversation);
}

// The messages go first: if removal stops halfway, the conversation can still be found and removed
// again, whereas messages without their conversation could no longer be reached through it.
void ConversationStore::remove(const StoredDocument& conversation) {
  for (const auto& message : services_.documents.list(services_.options.databaseId, kConversationMessages))
    if (textOf(message.data, "conversationId") == conversation.id)
      services_.documents.remove(message.databaseId, message.collectionId, message.id);
  services_.documents.remove(conversation.databaseId, conversation.collectionId, conversation.id);
}

// Keeps the sort key and the visible text in step by deriving both from one clock reading, then
// stores the document, including any change the caller made just before.
void ConversationStore::touch(StoredDocument& conversation) {
  conversation.updatedMs = services_.clock.nowMs();
  conversation.data["updatedAt"] = isoUtcDate(conversation.updatedMs);
  services_.documents.update(conversation);
}

// The times are passed on as Json rather than read as text, so one seeded as a number of seconds
// reaches the client as a number. A missing time becomes an empty text.
Json conversationSummary(const StoredDocument& conversation) {
  return Json{{"id", conversation.id},
              {"name", textOf(conversation.data, "name")},
              {"source", textOf(conversation.data, "source")},
              {"created_at", conversation.data.value("createdAt", Json(""))},
              {"updated_at", conversation.data.value("updatedAt", Json(""))}};
}

}  // namespace tavrel::sandbox
