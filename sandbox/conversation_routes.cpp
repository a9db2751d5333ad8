/*
 * Answers the client's calls on its own conversations, with ConversationStore doing the storage
 * work. apiRoute hands each handler the Caller, and the handlers reach conversations only through
 * owned() or ownedBy() with that caller's user id. A handler for one conversation loads it first,
 * answers 404 when nothing comes back, and passes the loaded document on to the store. The two
 * listings start from the same newest-first list but differ in form: one gives short summaries,
 * the other Appwrite document models put through the client's queries.
 */
#include "sandbox/conversation_routes.hpp"

#include <set>

#include "sandbox/api_gate.hpp"
#include "sandbox/appwrite_error.hpp"
#include "sandbox/appwrite_models.hpp"
#include "sandbox/document_query.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::size_t kListLimit = 50;
constexpr std::size_t kNameLimit = 200;

Response notFound() {
  return apiError(http::status::not_found, "Conversation not found", "conversation_not_found");
}

// The filter's comma-separated sources; empty for every source ("", "all", "*").
std::set<std::string> sourcesOf(const std::string& filter) {
  // "web, app" gives {"web", "app"}: the parts lose their outer spaces, and blank ones, as in
  // "web,,app", are skipped. One "all" or "*" among other names still lifts the whole filter.
  std::set<std::string> sources;
  std::size_t start = 0;
  // The last part has no comma after it, so find() returns npos and min() turns that into the
  // text's length. start then becomes length + 1, which ends the loop.
  while (start <= filter.size()) {
    const auto end = std::min(filter.find(',', start), filter.size());
    auto part = filter.substr(start, end - start);
    const auto first = part.find_first_not_of(' ');
    if (first != std::string::npos)
      sources.insert(part.substr(first, part.find_last_not_of(' ') - first + 1));
    start = end + 1;
  }
  if (sources.contains("all") || sources.contains("*")) sources.clear();
  return sources;
}

Response listConversations(AgentBackend& backend, const Request& request, const Caller& caller) {
  const auto sources = sourcesOf(request.query("source").value_or(""));
  Json data = Json::array();
  for (const auto& conversation : backend.conversations.ownedBy(caller.userId)) {
    // The limit counts conversations that passed the filter, not those looked at, so older matches
    // still fill the list when newer ones come from other sources. Since the newest come first,
    // the ones cut off are the oldest.
    if (data.size() == kListLimit) break;
    if (!sources.empty() && !sources.contains(conversation.data.value("source", std::string()))) continue;
    data.push_back(conversationSummary(conversation));
  }
  // This is the number of conversations returned, at most 50, not how many the user has.
  const auto count = data.size();
  return Response::json(http::status::ok, Json{{"data", std::move(data)}, {"total", count}});
}

Response listMessages(AgentBackend& backend, const Request& request, const Caller& caller) {
  // A missing conversationId is looked up as an empty text and takes the same path as an unknown
  // one.
  const auto conversation =
      backend.conversations.owned(caller.userId, request.query("conversationId").value_or(""));
  if (!conversation) return notFound();
  return Response::json(http::status::ok, Json{{"data", backend.conversations.exchanges(*conversation)}});
}

Response deleteConversation(AgentBackend& backend, const Request& request, const Caller& caller) {
  // Deleting the same conversation twice answers 404 the second time, since the lookup no longer
  // finds it.
  const auto conversation = backend.conversations.owned(caller.userId, request.param("id"));
  if (!conversation) return notFound();
  backend.conversations.remove(*conversation);
  return Response::json(http::status::ok, Json{{"success", true}});
}

Response renameConversation(AgentBackend& backend, const Request& request, const Caller& caller) {
  // Recorded before any check, so the log also holds bodies of renames that are then refused.
  backend.bodies.record(request.path(), request.body());
  auto conversation = backend.conversations.owned(caller.userId, request.param("id"));
  if (!conversation) return notFound();
  const auto body = parseBody(request.body());
  const auto name = body.is_object() ? body.find("name") : body.end();
  // The tests run left to right, and each one makes the next possible: name is dereferenced only
  // when found, and read as text only when it is a string. A name of blanks alone is refused, but
  // blanks around a real name are stored as sent.
  if (!body.is_object() || name == body.end() || !name->is_string() ||
      name->get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos ||
      name->get<std::string>().size() > kNameLimit)
    return apiError(http::status::bad_request, "name must be a text of 1 to 200 characters", "invalid_name");
  // rename() also changes the document held here, so the summary below shows the new name and the
  // new update time.
  backend.conversations.rename(*conversation, name->get<std::string>());
  return Response::json(http::status::ok,
                        Json{{"success", true}, {"data", conversationSummary(*conversation)}});
}

Response listDocuments(const SandboxServices& services, AgentBackend& backend, const Request& request,
                       const Caller& caller) {
  // Only the configured database exists here; another id is refused before the queries are even
  // parsed.
  if (request.param("databaseId") != services.options.databaseId)
    return apiError(http::status::not_found, "Database not found", "database_not_found");
  std::vector<std::string> queries;
  for (const auto& [name, value] : request.queryParams())
    if (name == "queries[]" || name == "queries") queries.push_back(value);
  DocumentQuery query;
  try {
    query = parseDocumentQueries(queries);
  } catch (const AppwriteError& e) {
    // Caught here so that a bad query is answered in this API's own error form, keeping Appwrite's
    // message and type.
    return apiError(http::status::bad_request, e.what(), e.type);
  }
  std::vector<Json> documents;
  // The queries see the caller's conversations and nothing else, so no filter can bring up another
  // user's.
  for (const auto& conversation : backend.conversations.ownedBy(caller.userId))
    documents.push_back(documentModel(conversation));
  std::size_t total = 0;
  // Fills in total as well as the page, so it has to run before the answer is built.
  auto page = applyDocumentQuery(query, std::move(documents), total);
  return Response::json(http::status::ok, Json{{"total", total}, {"documents", std::move(page)}});
}

}  // namespace

// The handlers keep references to backend and services, so both must outlive the router.
// listDocuments is registered on its own because it needs services as well and does not fit
// Action.
void addConversationRoutes(Router& router, const SandboxServices& services, AgentBackend& backend) {
  using Action = Response (*)(AgentBackend&, const Request&, const Caller&);
  const auto route = [&](http::verb method, std::string_view path, Action action) {
    router.add(method, path, apiRoute(services, [&backend, action](Request& request, const Caller& caller) {
                 return action(backend, request, caller);
               }));
  };
  route(http::verb::get, "/api/ai/chat/conversations", listConversations);
  route(http::verb::get, "/api/ai/chat/messages", listMessages);
  route(http::verb::delete_, "/api/ai/chat/conversations/{id}", deleteConversation);
  route(http::verb::post, "/api/ai/chat/conversations/{id}/name", renameConversation);
  router.add(http::verb::get, "/api/databases/{databaseId}/collections/ai_conversations/documents",
             apiRoute(services, [&services, &backend](Request& request, const Caller& caller) {
               return listDocuments(services, backend, request, caller);
             }));
}

}  // namespace tavrel::sandbox
