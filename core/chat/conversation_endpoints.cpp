/*
 * Talks to the conversation endpoints and turns their JSON into summaries and messages. Requests
 * go through send(), which yields a status and an object body; the public calls then decide
 * whether a status outside 200 to 299 throws a ConversationError or gives an empty list. Listing
 * may take two requests, the second one's records being merged in by id. Summaries look for a
 * field under several names and fall back to a default when none has it.
 */
#include "core/chat/conversation_endpoints.hpp"

#include <map>

#include "core/base/white_space.hpp"
#include "core/chat/stream/epoch_seconds.hpp"
#include "core/services/appwrite_query.hpp"
#include "core/services/request_timeouts.hpp"
#include "core/services/url_encoding.hpp"

namespace tavrel {
namespace {

// Ids may arrive as text or as whole numbers: 42 becomes "42". A null pointer, a fraction, a
// boolean or a record gives the empty string, which the callers take as absent.
std::string textOf(const json* value) {
  if (!value) return {};
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number_integer()) return std::to_string(value->get<long long>());
  return {};
}

// The first name that holds an array wins, even an empty one. With no array at all the result is
// an empty list, so callers can loop without a check.
json listOf(const json& body, std::initializer_list<std::string_view> names) {
  for (auto name : names)
    if (auto it = body.find(name); it != body.end() && it->is_array()) return *it;
  return json::array();
}

// A field that may arrive as JSON text; null when absent or unreadable.
json decodedField(const json& item, std::string_view name) {
  auto it = item.find(name);
  if (it == item.end() || it->is_null()) return nullptr;
  if (!it->is_string()) return *it;
  // Text holding {"a":1} becomes that record, while text that is not JSON becomes null rather than
  // staying a string.
  auto decoded = parseJson(it->get_ref<const std::string&>());
  return decoded ? *decoded : json();
}

std::string failure(std::string_view operation, int status, bool timedOut) {
  if (timedOut) return std::string(operation) + ": the service did not answer in time";
  return std::string(operation) + " (" + std::to_string(status) + ")";
}

}  // namespace

json ConversationSummary::toJson() const {
  json out{{"id", id}, {"name", name}, {"created_at", created_at}, {"updated_at", updated_at}};
  if (source) out["source"] = *source;
  return out;
}

ConversationSummary conversationSummaryOf(const json& record) {
  ConversationSummary summary;
  if (!record.is_object()) return summary;
  // An empty value does not end the search: {"id": "", "$id": "c7"} gives c7, and the number 7
  // under id gives the text 7.
  for (auto name : {"id", "$id", "conversation_id"}) {
    summary.id = textOf(firstPresent(record, {name}));
    if (!summary.id.empty()) break;
  }
  for (auto name : {"name", "title"}) {
    summary.name = textOf(firstPresent(record, {name}));
    if (!summary.name.empty()) break;
  }
  if (summary.name.empty()) summary.name = "Untitled conversation";
  // The first time given, even an empty one; a null stands for none.
  const json* created = firstPresent(record, {"created_at", "createdAt", "$createdAt"});
  const json* updated = firstPresent(record, {"updated_at", "updatedAt", "$updatedAt"});
  summary.created_at = created ? toEpochSeconds(*created) : 0;
  summary.updated_at = updated ? toEpochSeconds(*updated) : 0;
  if (auto source = textOf(firstPresent(record, {"source"})); !source.empty()) summary.source = source;
  return summary;
}

Task<ConversationEndpoints::Answer> ConversationEndpoints::send(std::string method, std::string path,
                                                                std::optional<json> body, bool renewed) {
  auto auth = co_await api_.getAuthHeader(renewed);
  // The method and path are copied and the body is only serialised, so all three are still intact
  // for the second attempt below.
  HttpRequest request{.method = method, .url = api_.apiUrl() + path, .credentials = "include"};
  request.headers.push_back({"Content-Type", "application/json"});
  for (auto& header : auth) setHeader(request.headers, header.name, header.value);
  if (body) request.body = requestBody(toJsonText(*body));
  // Worked out from the finished body, so this has to follow the line that sets it.
  request.timeouts = callTimeouts(request.body);
  Answer answer;
  try {
    auto response = co_await api_.routedFetch().fetch(std::move(request));
    // Set before the body is read: if the body then breaks off, the handler must put it back to 0,
    // or a 200 would pass as success.
    answer.status = response.status;
    auto text = co_await readAll(response);
    auto parsed = parseJson(text);
    // Only an object replaces the default empty one, so callers can search the body by name
    // whatever came back. An array leaves readable false but keeps the status.
    answer.readable = parsed && parsed->is_object();
    if (answer.readable) answer.body = std::move(*parsed);
  } catch (const HttpError& e) {
    // Unreachable, out of time, or the body broke off: the operation failed.
    answer.status = 0;
    answer.timedOut = e.kind() == HttpError::Kind::TimedOut;
  }
  // A token the API refuses (expired on its side before the client's reuse ran out) is renewed
  // once.
  if (answer.status == 401 && !auth.empty() && !renewed)
    co_return co_await send(std::move(method), std::move(path), std::move(body), true);
  co_return answer;
}

Task<std::vector<ConversationSummary>> ConversationEndpoints::listConversations(std::string sourceFilter) {
  auto answer =
      co_await send("GET", "/ai/chat/conversations?source=" + percentEncode(sourceFilter), std::nullopt);
  if (!answer.ok())
    throw ConversationError(failure("Failed to load conversations", answer.status, answer.timedOut));
  std::vector<ConversationSummary> first;
  for (const auto& record : listOf(answer.body, {"data", "conversations"}))
    first.push_back(conversationSummaryOf(record));
  if (first.size() < 50) co_return first;

  auto second = co_await listConversationDocuments(std::move(sourceFilter));
  if (second.empty()) co_return first;
  std::vector<ConversationSummary> merged;
  std::map<std::string, std::size_t> positions;
  for (auto* list : {&first, &second})
    for (auto& summary : *list) {
      // Without an id a record cannot be matched, so the merge drops it; the early returns above
      // keep such records.
      if (summary.id.empty()) continue;
      // The position recorded is where a new summary is about to go. Lists A, B and B, C give A,
      // B, C with B's data from the second list: a duplicate replaces the record but keeps its
      // place.
      auto [it, added] = positions.try_emplace(summary.id, merged.size());
      if (added)
        merged.push_back(std::move(summary));
      else
        merged[it->second] = std::move(summary);
    }
  co_return merged;
}

Task<std::vector<ConversationSummary>> ConversationEndpoints::listConversationDocuments(
    std::string sourceFilter) {
  const auto userId = co_await identity_.currentUserId();
  if (userId.empty()) co_return std::vector<ConversationSummary>{};
  std::vector<std::string> queries{appwrite_query::equal("userId", userId)};
  const auto filter = trimWhiteSpace(sourceFilter);
  // An empty filter, "all" and "*" put no source condition in the query.
  if (!filter.empty() && filter != "all" && filter != "*") {
    json sources = json::array();
    std::string_view rest = sourceFilter;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      // When no comma is left, npos makes substr take the whole rest. A filter of "web, ,app"
      // gives web and app; commas alone give no sources and so no condition.
      auto part = trimWhiteSpace(rest.substr(0, comma));
      if (!part.empty()) sources.push_back(std::string(part));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    if (!sources.empty()) queries.push_back(appwrite_query::equal("source", std::move(sources)));
  }
  queries.push_back(appwrite_query::orderDesc("updatedAt"));
  queries.push_back(appwrite_query::limit(500));
  std::vector<std::pair<std::string, std::string>> parameters;
  for (auto& query : queries) parameters.emplace_back("queries[]", std::move(query));
  auto answer = co_await send("GET",
                              "/databases/" + percentEncode(databaseId_) +
                                  "/collections/ai_conversations/documents?" + buildQuery(parameters),
                              std::nullopt);
  std::vector<ConversationSummary> summaries;
  if (!answer.ok()) co_return summaries;
  for (const auto& record : listOf(answer.body, {"documents"}))
    summaries.push_back(conversationSummaryOf(record));
  co_return summaries;
}

Task<std::vector<LoadedMessage>> ConversationEndpoints::loadConversationMessages(std::string conversationId) {
  auto answer =
      co_await send("GET", "/ai/chat/messages?conversationId=" + percentEncode(conversationId), std::nullopt);
  if (!answer.ok())
    throw ConversationError(failure("Failed to load messages", answer.status, answer.timedOut));
  // A page that is not the service's answer (a captive portal, a proxy) is no conversation.
  const auto listed = [&](const char* name) {
    const auto it = answer.body.find(name);
    return it == answer.body.end() || it->is_array() || it->is_null();
  };
  // An object without either key passes and gives an empty conversation. The status was good here,
  // so there is none to report and the error carries no text.
  if (!answer.readable || !listed("data") || !listed("messages")) throw ConversationError("");
  std::vector<LoadedMessage> messages;
  // One stored item is one exchange: query "Hi" with answer "Hello" gives a user message and then
  // an assistant message. An item without an answer gives the user message alone.
  for (const auto& item : listOf(answer.body, {"data", "messages"})) {
    if (!item.is_object()) continue;
    if (auto query = stringField(item, "query"); query && !query->empty())
      messages.push_back(LoadedMessage{.role = "user", .content = *query});
    auto answerText = stringField(item, "answer");
    if (!answerText || answerText->empty()) continue;
    LoadedMessage message{.role = "assistant", .content = *answerText};
    if (auto sources = item.find("sources"); sources != item.end() && sources->is_array())
      for (const auto& source : *sources) {
        // A bare string becomes a record with only a name; a record keeps its name and url, null
        // where missing; entries of other kinds are dropped.
        if (source.is_string())
          message.sources.push_back({{"name", source}});
        else if (source.is_object())
          message.sources.push_back(
              {{"name", source.value("name", json())}, {"url", source.value("url", json())}});
      }
    message.usage = decodedField(item, "usage");
    message.richResponse = decodedField(item, "richResponse");
    // The interaction lives inside the rich response, so it can be read only after that field is
    // decoded. The object check matters because value() throws on any other kind.
    if (message.richResponse.is_object())
      message.interaction = message.richResponse.value("interaction", json());
    if (message.usage.is_object())
      if (auto elapsed = message.usage.find("elapsedMs");
          elapsed != message.usage.end() && elapsed->is_number())
        message.elapsedMs = elapsed->get<double>();
    messages.push_back(std::move(message));
  }
  co_return messages;
}

Task<void> ConversationEndpoints::deleteConversation(std::string conversationId) {
  auto answer =
      co_await send("DELETE", "/ai/chat/conversations/" + percentEncode(conversationId), std::nullopt);
  if (!answer.ok())
    throw ConversationError(failure("Failed to delete conversation", answer.status, answer.timedOut));
}

Task<void> ConversationEndpoints::renameConversation(std::string conversationId, std::string name) {
  json body = json::object();
  body["name"] = std::move(name);
  auto answer = co_await send("POST", "/ai/chat/conversations/" + percentEncode(conversationId) + "/name",
                              std::move(body));
  if (!answer.ok())
    throw ConversationError(failure("Failed to rename conversation", answer.status, answer.timedOut));
}

}  // namespace tavrel
