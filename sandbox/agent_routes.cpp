/*
 * Serves the chat endpoint and the control routes that script its faults. A chat request is
 * recorded, parsed, checked against the caller and their workspaces, and only then answered; the
 * exchange and its token use are stored before the reply goes out as JSON or as an event stream.
 * Scripted faults come from the shared backend, one taken per accepted request, and they can
 * refuse the request, replace the text or disturb the stream. The control routes work on the same
 * backend object.
 */
#include "sandbox/agent_routes.hpp"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <stdexcept>

#include "core/platform/base64.hpp"
#include "sandbox/agent_events.hpp"
#include "sandbox/api_gate.hpp"
#include "sandbox/appwrite_error.hpp"
#include "sandbox/control_routes.hpp"
#include "sandbox/request_fields.hpp"
#include "sandbox/workspace_datasets.hpp"

namespace tavrel::sandbox {
namespace {

// A limit in bytes, not characters.
constexpr std::size_t kNameBytes = 60;

// A chat body after checking. An absent conversationId means a new conversation, and an absent
// organisationId means the caller's first workspace.
struct ChatRequest {
  std::string userId;
  std::string message;
  std::string context;
  std::optional<std::string> conversationId;
  std::string source;
  std::optional<std::string> organisationId;
  std::vector<std::string> fileNames;
  bool agentMode = false;
  std::string mode;
};

Response badRequest(const std::string& error) {
  return apiError(http::status::bad_request, error, "invalid_body");
}

Response forbidden() {
  return apiError(http::status::forbidden, "Forbidden", "forbidden");
}

// Throws AppwriteError (a field of the wrong type) or std::invalid_argument (a wrong value).
ChatRequest chatRequestOf(const Json& body) {
  ChatRequest chat;
  chat.userId = optionalTextParam(body, "user_id").value_or("");
  chat.message = optionalTextParam(body, "message").value_or("");
  // Refusing a message of blanks alone also guarantees conversationNameOf a character to start
  // from.
  if (chat.message.find_first_not_of(" \t\r\n") == std::string::npos)
    throw std::invalid_argument("message is required");
  chat.context = optionalTextParam(body, "context").value_or("");
  chat.conversationId = optionalTextParam(body, "conversationId");
  // An empty id counts as none, so it starts a new conversation instead of looking up an empty id.
  if (chat.conversationId && chat.conversationId->empty()) chat.conversationId.reset();
  chat.source = optionalTextParam(body, "source").value_or("chat");
  chat.organisationId = optionalTextParam(body, "organisationId");
  chat.mode = optionalTextParam(body, "mode").value_or("chat");
  chat.agentMode = chat.mode == "agent";
  const auto files = body.find("files");
  if (files == body.end() || files->is_null()) return chat;
  if (!files->is_array()) throw std::invalid_argument("files must be a list");
  for (const auto& file : *files) {
    const auto name = file.is_object() ? optionalTextParam(file, "name") : std::nullopt;
    const auto bytes = file.is_object() ? optionalTextParam(file, "base64") : std::nullopt;
    // The bytes are decoded only to prove they are valid Base64; just the name is kept.
    if (!name || name->empty() || !bytes || !base64Decode(*bytes))
      throw std::invalid_argument("each file needs a name and its bytes in Base64");
    chat.fileNames.push_back(*name);
  }
  return chat;
}

// The first line of the message, cut on a character boundary.
std::string conversationNameOf(const std::string& message) {
  const auto start = message.find_first_not_of(" \t\r\n");
  // Without a line break the length becomes a huge number, which substr limits to the end of the
  // message. Leading blank lines are skipped, so "\n\nHello\nmore" gives "Hello".
  auto name = message.substr(start, message.find_first_of("\r\n", start) - start);
  if (name.size() > kNameBytes) {
    // Steps back while the byte at the cut continues a character. If a two-byte character fills
    // bytes 59 and 60, the cut moves from 60 to 59 and drops it whole. name[cut] is in range
    // because the name is longer than 60 bytes.
    auto cut = kNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

// Markers in the message choose the style; [snapshots] wins if both are present.
AnswerStyle styleOf(const std::string& message) {
  if (message.find("[snapshots]") != std::string::npos) return AnswerStyle::Snapshots;
  if (message.find("[mixed]") != std::string::npos) return AnswerStyle::Mixed;
  return AnswerStyle::Pieces;
}

// [json] in the message forces the whole answer. Otherwise Accept must name JSON and not the event
// stream, so a request that accepts both, or neither, gets the stream.
bool wantsWholeAnswer(const Request& request, const std::string& message) {
  const auto accept = request.header("Accept");
  return message.find("[json]") != std::string::npos ||
         (accept.find("application/json") != std::string_view::npos &&
          accept.find("text/event-stream") == std::string_view::npos);
}

// What the messages endpoint gives back: the rich response, carrying the answer's request for
// input when there was one.
Json storedRichResponse(const AgentAnswer& answer) {
  if (answer.interaction.is_null()) return answer.richResponse;
  // A connect-an-integration answer has no rich response, so an object with empty components is
  // made to carry the interaction.
  Json stored = answer.richResponse.is_null() ? Json{{"components", Json::array()}} : answer.richResponse;
  stored["interaction"] = answer.interaction;
  return stored;
}

// The piece's placeholder, if it holds one, becomes the time of writing.
void stamp(std::string& event) {
  const auto at = event.find(kStampPlaceholder);
  if (at == std::string::npos) return;
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  auto digits = std::to_string(now);
  // Padded with spaces, or cut, to the placeholder's length, so that stamping does not change the
  // size of the event.
  digits.resize(kStampPlaceholder.size(), ' ');
  event.replace(at, kStampPlaceholder.size(), digits);
}

// The events are moved into the lambda and the delay and cut are copied, so the stream does not
// depend on fault after this function returns. The lambda is mutable because stamp edits the
// events in place.
Response streamOf(std::vector<std::string> events, const AgentFault& fault) {
  auto response =
      Response::streaming(http::status::ok, "text/event-stream; charset=utf-8",
                          [events = std::move(events), delay = fault.delayBetweenEvents,
                           cut = fault.cutAfterEvents](ResponseStream& out) mutable -> Task<void> {
                            asio::steady_timer timer(co_await asio::this_coro::executor);
                            // A cut of 3 writes blocks 0, 1 and 2 and throws before the fourth. A
                            // cut equal to or above the number of blocks never takes effect.
                            // Malformed blocks count too.
                            for (std::size_t i = 0; i < events.size(); ++i) {
                              // Closing without the last chunk is how a stream breaks off mid-answer.
                              if (cut && i == *cut)
                                throw boost::system::system_error(asio::error::connection_aborted);
                              // The first event goes out at once; the delay falls between events.
                              if (i > 0 && delay.count() > 0) {
                                timer.expires_after(delay);
                                co_await timer.async_wait(asio::use_awaitable);
                              }
                              // Done after the wait, right before the write, so the time does not
                              // include the delay.
                              stamp(events[i]);
                              co_await out.write(events[i]);
                            }
                          });
  response.setHeader("Cache-Control", "no-cache");
  return response;
}

Response chat(const SandboxServices& services, AgentBackend& backend, const Request& request,
              const Caller& caller) {
  // Recorded before parsing, so the last-body route can also show a body that was refused.
  backend.bodies.record(request.path(), request.body());
  const auto body = parseBody(request.body());
  if (!body.is_object()) return badRequest("The body must be a JSON object");
  ChatRequest chat;
  try {
    // A field of the wrong type and a wrong value throw different exceptions; both end as a 400
    // with their own message.
    chat = chatRequestOf(body);
  } catch (const AppwriteError& e) {
    return badRequest(e.what());
  } catch (const std::invalid_argument& e) {
    return badRequest(e.what());
  }
  // A caller speaks only for themselves and in their own workspaces.
  if (!chat.userId.empty() && chat.userId != caller.userId) return forbidden();
  // This list both decides whether a named workspace is allowed and supplies the default when none
  // is named. A caller with no workspace still gets an answer, from an empty set of data.
  const auto organisations = services.documents.organisationsOf(services.options.databaseId, caller.userId);
  std::optional<std::string> organisationId;
  if (chat.organisationId) {
    if (std::find(organisations.begin(), organisations.end(), *chat.organisationId) == organisations.end())
      return forbidden();
    organisationId = chat.organisationId;
  } else if (!organisations.empty()) {
    organisationId = organisations.front();
  }
  std::optional<StoredDocument> conversation;
  if (chat.conversationId) {
    conversation = backend.conversations.owned(caller.userId, *chat.conversationId);
    if (!conversation)
      return apiError(http::status::not_found, "Conversation not found", "conversation_not_found");
  }
  // Taken only after the checks above, so a refused request leaves the scripted faults for a later
  // one.
  const auto fault = backend.scripts.take().value_or(AgentFault{});
  if (fault.creditsExhausted)
    return apiError(http::status::payment_required,
                    "Your AI credits are exhausted. Upgrade your plan to continue.", "AI_CREDITS_EXHAUSTED");

  // Created only after the credits check, so a 402 reply leaves no empty conversation behind.
  if (!conversation)
    conversation = backend.conversations.create(caller.userId, organisationId,
                                                conversationNameOf(chat.message), chat.source);
  const AgentQuestion question{chat.message, chat.context, chat.agentMode, chat.fileNames};
  const auto datasets =
      organisationId ? workspaceDatasets(services, *organisationId) : std::vector<Dataset>{};
  AgentTurn turn{composeAnswer(question, datasets), conversation->id, chat.mode, styleOf(chat.message)};
  // Text is replaced before usage is computed and the exchange stored, so the tokens, the stored
  // answer and the reply all describe the same text.
  if (fault.answerText) turn.answer.text = *fault.answerText;
  // Overrides answerText when both are scripted. The space after each placeholder makes
  // answerPieces cut there, so in the Pieces style each one travels in its own event.
  if (fault.stampedPieces) {
    turn.answer.text.clear();
    for (std::size_t piece = 0; piece < *fault.stampedPieces; ++piece)
      turn.answer.text.append(kStampPlaceholder).push_back(' ');
  }
  // Prompt size is message plus context; attached files add nothing.
  const auto usage = usageOf(turn, chat.message.size() + chat.context.size());
  // Stored before the reply is sent, so a stream that is cut short still leaves the full answer in
  // the conversation. Placeholders are stored as they are, since only outgoing events get stamped.
  backend.conversations.addExchange(
      *conversation,
      Exchange{chat.message, turn.answer.text, turn.answer.sources, usage, storedRichResponse(turn.answer)});
  // Without a workspace there is no one to charge, so the tokens are not counted.
  if (organisationId) backend.tokens.add(*organisationId, usage["totalTokens"].get<std::int64_t>());

  // Delays, cuts, error events and malformed lines apply only to the stream.
  if (wantsWholeAnswer(request, chat.message))
    return Response::json(http::status::ok, wholeAnswer(turn, usage));
  return streamOf(answerEvents(turn, usage, fault), fault);
}

Response done() {
  return Response::json(http::status::ok, Json{{"ok", true}});
}

}  // namespace

// The handlers keep references to services and backend, so both must outlive the router. Chat goes
// through apiRoute, which supplies the Caller; the control routes are added directly and have
// none.
void addAgentRoutes(Router& router, const SandboxServices& services, AgentBackend& backend) {
  router.add(http::verb::post, "/api/ai/chat",
             apiRoute(services, [&services, &backend](Request& request, const Caller& caller) {
               return chat(services, backend, request, caller);
             }));
  const std::string control(kControlPrefix);
  // A script that cannot be accepted comes back as a 400 with the reason.
  router.add(http::verb::post, control + "agent/script", [&backend](Request& request) -> Task<Response> {
    try {
      backend.scripts.add(parseBody(request.body()));
    } catch (const std::invalid_argument& e) {
      co_return Response::json(http::status::bad_request, Json{{"error", e.what()}});
    }
    co_return done();
  });
  // Drops the scripted faults and recorded bodies; conversations, token counts and audit entries
  // stay.
  router.add(http::verb::post, control + "agent/reset", [&backend](Request&) -> Task<Response> {
    backend.scripts.clear();
    backend.bodies.clear();
    co_return done();
  });
  router.add(http::verb::get, control + "agent/last-body", [&backend](Request& request) -> Task<Response> {
    // The path must be given as the request had it, such as /api/ai/chat. With nothing recorded
    // for it, body is null in a normal 200 reply.
    const auto body = backend.bodies.last(request.query("path").value_or(""));
    co_return Response::json(http::status::ok, Json{{"body", body ? Json(*body) : Json()}});
  });
}

}  // namespace tavrel::sandbox
