/*
 * Lets a test arrange the sandbox's state over HTTP before or between the client's own calls.
 * addControlRoutes binds each path to a handler, which acts on the shared SandboxServices and
 * answers in JSON, with status 400 and an error text for input it refuses. The handlers that seed
 * data find their account by email, so the account has to exist first. What they seed goes into
 * the same document store that the conversation routes read, so a seeded conversation is listed,
 * renamed and deleted like one the client started.
 */
#include "sandbox/control_routes.hpp"

#include <stdexcept>

#include "sandbox/appwrite_ids.hpp"
#include "sandbox/conversation_store.hpp"
#include "sandbox/time_text.hpp"
#include "sandbox/workspace_records.hpp"

namespace tavrel::sandbox {
namespace {

Response done() {
  return Response::json(http::status::ok, Json{{"ok", true}});
}

// A std::invalid_argument from reading the body or from adding the script becomes a 400 carrying
// its text, so the test learns why its script was refused. Other exceptions pass on to the caller.
Response addScript(const SandboxServices& services, const Request& request) {
  try {
    services.scripts.add(parseBody(request.body()));
  } catch (const std::invalid_argument& e) {
    return Response::json(http::status::bad_request, Json{{"error", e.what()}});
  }
  return done();
}

Response setRateLimit(const SandboxServices& services, const Request& request) {
  try {
    // Parsing sits inside the try together with set(), so an invalid_argument from either one is
    // answered as a 400.
    services.rateLimits.set(parseBody(request.body()));
  } catch (const std::invalid_argument& e) {
    return Response::json(http::status::bad_request, Json{{"error", e.what()}});
  }
  return done();
}

// {"enabled": true|false} switches Appwrite's abuse limits on or off.
Response setAbuseLimits(const SandboxServices& services, const Request& request) {
  const auto body = parseBody(request.body());
  // value() throws on JSON that is not an object, hence the shape test first. A missing field
  // becomes null and fails the boolean check below, as do 1 and the text "true".
  const auto enabled = body.is_object() ? body.value("enabled", Json()) : Json();
  if (!enabled.is_boolean())
    return Response::json(http::status::bad_request, Json{{"error", "enabled must be true or false"}});
  services.abuseLimits.setEnabled(enabled.get<bool>());
  return done();
}

Response listRequests(const SandboxServices& services, const Request& request) {
  Json entries = Json::array();
  for (const auto& entry : services.requests.of(request.query("path").value_or("")))
    entries.push_back(
        Json{{"method", entry.method}, {"path", entry.path}, {"time", isoUtcDate(entry.timeMs)}});
  // Counted before the move on the next line empties the array.
  const auto count = entries.size();
  return Response::json(http::status::ok, Json{{"count", count}, {"requests", std::move(entries)}});
}

// The limit itself is allowed: 5000 passes and 5001 is refused. The error text in seedConversation
// repeats the number, so the two have to change together.
constexpr std::size_t kMostSeededExchanges = 5000;

// A conversation of `exchanges` questions with their answers for the account `email`, as if it
// had been held long ago: {"email", "name", "exchanges", "source"?, "createdAt"?, "updatedAt"?} →
// {"id"}. The times are kept as given (ISO text, seconds or milliseconds).
Response seedConversation(const SandboxServices& services, const Request& request) {
  const auto body = parseBody(request.body());
  const auto email = body.is_object() ? body.value("email", Json()) : Json();
  const auto count = body.is_object() ? body.value("exchanges", Json()) : Json();
  const auto user =
      email.is_string() ? services.accounts.userByEmail(email.get<std::string>()) : std::nullopt;
  // Only a JSON integer of zero or more is held as unsigned, so -1, 2.5 and "10" are refused
  // before get() runs. Zero is accepted and gives a conversation without exchanges. A user found
  // here also proves that the body is an object, which the value() calls further down rely on.
  if (!user || !count.is_number_unsigned() || count.get<std::size_t>() > kMostSeededExchanges)
    return Response::json(http::status::bad_request,
                          Json{{"error", "email must name an account and exchanges be at most 5000"}});
  const auto organisations = services.documents.organisationsOf(services.options.databaseId, user->id);
  // An account without an organisation still gets its conversation, with a null organisation; one
  // with several gets the first listed.
  const std::optional<std::string> organisationId =
      organisations.empty() ? std::nullopt : std::optional(organisations.front());
  // Read as Json rather than as a string, so that a source of another type falls back to "web"
  // instead of throwing.
  const auto source = body.value("source", Json("web"));
  ConversationStore conversations(services);
  auto conversation =
      conversations.create(user->id, organisationId, body.value("name", "A long conversation"),
                           source.is_string() ? source.get<std::string>() : "web");
  // Counts from 1 so the texts number themselves: exchange 3 asks "Question 3" and its answer
  // names week 3 and 3 * 37 = 111. A test can therefore tell from the text alone which exchange it
  // sees.
  for (std::size_t index = 1; index <= count.get<std::size_t>(); ++index) {
    const auto number = std::to_string(index);
    conversations.addExchange(
        conversation,
        Exchange{"Question " + number, "Answer " + number + ": the **orders** of week " + number +
                                           " came to " + std::to_string(index * 37) + "."});
  }
  // Has to come after the loop, because addExchange stamps the conversation with the current time
  // and would overwrite a given updatedAt.
  conversations.setTimes(conversation, body.value("createdAt", Json()), body.value("updatedAt", Json()));
  return Response::json(http::status::ok, Json{{"id", conversation.id}});
}

// {"email", "organisationId", "role"}: the account joins the organisation with that role.
Response addMembership(const SandboxServices& services, const Request& request) {
  const auto body = parseBody(request.body());
  // Gives an empty text for a field that is missing or not a string, so the check below needs to
  // handle only one kind of absence.
  const auto text = [&](const char* name) {
    const auto value = body.is_object() ? body.value(name, Json()) : Json();
    return value.is_string() ? value.get<std::string>() : std::string();
  };
  const auto user = services.accounts.userByEmail(text("email"));
  // The order matters: user is dereferenced only once it is known to exist, and addMember, which
  // makes the change, runs only after the email and the role have passed. Its own refusal ends in
  // the same 400.
  if (!user || text("role").empty() || !addMember(services, *user, text("organisationId"), text("role")))
    return Response::json(
        http::status::bad_request,
        Json{{"error", "email must name an account, organisationId an organisation, role a text"}});
  return done();
}

// Rows of a dataset imported for the account `email`'s organisation, as the client's import stores
// them: {"email", "dataset", "rows": [records]} → {"count"}.
Response importRows(const SandboxServices& services, const Request& request) {
  const auto body = parseBody(request.body());
  const auto email = body.is_object() ? body.value("email", Json()) : Json();
  const auto dataset = body.is_object() ? body.value("dataset", Json()) : Json();
  const auto rows = body.is_object() ? body.value("rows", Json()) : Json();
  const auto user =
      email.is_string() ? services.accounts.userByEmail(email.get<std::string>()) : std::nullopt;
  // An unknown account yields an empty list, so the single emptiness test below covers both a
  // wrong email and an account without an organisation. Past that test user is certain to be set.
  const auto organisations = user ? services.documents.organisationsOf(services.options.databaseId, user->id)
                                  : std::vector<std::string>{};
  if (organisations.empty() || !dataset.is_string() || !rows.is_array())
    return Response::json(
        http::status::bad_request,
        Json{{"error", "email must name a member of a workspace, dataset a name and rows a list"}});
  const auto name = dataset.get<std::string>();
  for (std::size_t index = 0; index < rows.size(); ++index) {
    // A row that is not an object is stored as an empty record instead of being dropped, so the
    // indexes and the answered count still match the list that was sent.
    auto raw = rows[index].is_object() ? rows[index] : Json::object();
    // The index starts at 0 but the label below at 1: the first of three rows of "sales" gets
    // _rowIndex 0, _totalRows 3 and the label "sales - Row 1". Fields of these two names in the
    // sent row are overwritten.
    raw["_rowIndex"] = index;
    raw["_totalRows"] = rows.size();
    StoredDocument row{services.options.databaseId,
                       "integration_data",
                       uniqueId(services.clock),
                       Json{{"integration_id", "file_" + name},
                            {"data_type", name},
                            {"organisation_id", organisations.front()},
                            {"raw_data", toText(raw)},
                            {"label", name + " - Row " + std::to_string(index + 1)}},
                       ownerPermissions(user->id),
                       user->id};
    row.createdMs = row.updatedMs = services.clock.nowMs();
    services.documents.insert(row);
  }
  return Response::json(http::status::ok, Json{{"count", rows.size()}});
}

}  // namespace

// The handlers keep a reference to services, so it must outlive the router.
void addControlRoutes(Router& router, const SandboxServices& services) {
  const auto route = [&](http::verb method, const char* name,
                         std::function<Response(const Request&)> action) {
    // Wraps a plain function in the coroutine form the router takes. Nothing is awaited inside, so
    // a handler, once started, runs to its end without suspending.
    router.add(
        method, std::string(kControlPrefix) + name,
        [action = std::move(action)](Request& request) -> Task<Response> { co_return action(request); });
  };
  route(http::verb::post, "script",
        [&services](const Request& request) { return addScript(services, request); });
  route(http::verb::post, "rate-limit",
        [&services](const Request& request) { return setRateLimit(services, request); });
  route(http::verb::post, "abuse-limits",
        [&services](const Request& request) { return setAbuseLimits(services, request); });
  // Clears faults, limits and the request log only. Seeded conversations, rows and memberships
  // stay, and so does the JWT key.
  route(http::verb::post, "reset", [&services](const Request&) {
    services.scripts.clear();
    services.requests.clear();
    services.rateLimits.clear();
    services.abuseLimits.reset();
    return done();
  });
  route(http::verb::get, "requests",
        [&services](const Request& request) { return listRequests(services, request); });
  route(http::verb::post, "rows",
        [&services](const Request& request) { return importRows(services, request); });
  route(http::verb::post, "conversation",
        [&services](const Request& request) { return seedConversation(services, request); });
  route(http::verb::post, "member",
        [&services](const Request& request) { return addMembership(services, request); });
  route(http::verb::post, "expire-jwts", [&services](const Request&) {
    services.jwts.rotateKey();
    return done();
  });
}

}  // namespace tavrel::sandbox
