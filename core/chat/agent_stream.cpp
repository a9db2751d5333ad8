/*
 * Sends one chat message to the agent service and passes its answer on through callbacks. Identity
 * and credentials are gathered first, then the request is built and sent, and the response is
 * sorted by status and content type into a refusal, a whole JSON answer or a stream fed to a
 * parser. Transport failures become a message with a code, so callers learn of them through
 * onError. The outer coroutine owns the request and callbacks for the whole exchange.
 */
#include "core/chat/agent_stream.hpp"

#include "core/chat/stream/agent_stream_parser.hpp"
#include "core/chat/stream/stream_records.hpp"
#include "core/chat/stream/whole_answer.hpp"
#include "core/platform/base64.hpp"
#include "core/services/failure_text.hpp"
#include "core/services/request_timeouts.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kUnreachable =
    "Could not reach the Tavrel API. The desktop build needs this origin allowed by the API CORS policy.";

constexpr std::string_view kNoAnswerInTime = "The agent did not answer in time. Try again.";
constexpr std::string_view kFellSilent = "The agent stopped responding. Try again.";

// 1 MiB, the limit handed to the read of a refusal's body.
constexpr std::size_t kErrorBodyLimit = 1u << 20;

void report(const StreamCallbacks& callbacks, std::string_view message, std::string_view code) {
  if (callbacks.onError) callbacks.onError(message, code);
}

// Holds its message by value but its code as a view, so a code must outlive it; the ones used here
// are string literals.
struct Failure {
  std::string message;
  std::string_view code;
};

// A body that could not be read to its end: cancelled, or cut off.
Failure readFailureOf(const HttpError& error) {
  if (error.kind() == HttpError::Kind::Cancelled) return {std::string(kRequestCancelled), "ABORTED"};
  if (error.kind() == HttpError::Kind::TimedOut) return {std::string(kFellSilent), "TIMEOUT"};
  // The transport's own words (a browser's "network error") tell the user nothing.
  return {"Stream interrupted", "STREAM"};
}

// Sends the request and reads its answer. A token the API refuses (expired on the server's side
// before the client's reuse ran out) is renewed once, before any event arrived.
Task<void> streamOnce(ServiceClient& api, IdentityLookup& identity, const AgentRequest& request,
                      const StreamCallbacks& callbacks, bool renewed = false) {
  // On the second attempt `renewed` is true, which asks for a fresh token.
  auto auth = co_await api.getAuthHeader(renewed);
  auto current = co_await identity.currentIdentity();
  const std::string userId = request.userId.value_or(current.userId);
  std::optional<std::string> organisationId = request.organisationId;
  // An organisation named in the request wins. Otherwise it must belong to the user being sent: it
  // is looked up when that is someone other than the signed-in user, whose own organisation would
  // be the wrong one.
  if (!organisationId) {
    if (request.userId && *request.userId != current.userId)
      organisationId = co_await identity.organisationIdOf(*request.userId);
    else
      organisationId = current.organisationId;
  }

  ordered_json body;
  body["user_id"] = userId;
  body["message"] = request.message;
  body["context"] = request.context.value_or("");
  body["temporary"] = request.temporary.value_or(false);
  // A missing conversation is sent as an explicit null, while a missing organisation or an empty
  // file list leaves its key out.
  body["conversationId"] = request.conversationId ? ordered_json(*request.conversationId) : ordered_json();
  body["workspaceId"] = request.workspaceId.value_or("");
  body["source"] = request.source.value_or("chat");
  if (organisationId) body["organisationId"] = *organisationId;
  if (!request.files.empty()) {
    ordered_json files = ordered_json::array();
    for (const auto& file : request.files)
      files.push_back({{"name", file.name},
                       {"mimeType", file.mimeType.empty() ? "application/octet-stream" : file.mimeType},
                       {"base64", base64Encode(file.bytes ? *file.bytes : std::string_view())}});
    body["files"] = std::move(files);
  }
  body["mode"] = request.mode.value_or("chat");

  HttpRequest http{.method = "POST",
                   .url = api.apiUrl() + "/ai/chat",
                   .body = requestBody(toJsonText(body)),
                   .credentials = "include"};
  http.headers.push_back({"Content-Type", "application/json"});
  // Set after the content type, through setHeader and not by a plain append.
  for (auto& header : auth) setHeader(http.headers, header.name, header.value);
  // The timeouts are worked out from the body, so the body must be in place first, and both before
  // the request is moved into fetch.
  http.timeouts = streamTimeouts(http.body);

  const std::string conversationId = request.conversationId.value_or("");
  HttpResponse response;
  // Failures are noted in the handler and reported after it, so the callback does not run while an
  // exception is being handled.
  std::optional<HttpError::Kind> sendFailure;
  std::string sendFailureText;
  try {
    response = co_await api.routedFetch().fetch(std::move(http));
  } catch (const HttpError& e) {
    sendFailure = e.kind();
    sendFailureText = noAnswerText(e, "the Tavrel API", kUnreachable);
  }
  if (sendFailure) {
    if (*sendFailure == HttpError::Kind::Cancelled)
      report(callbacks, kRequestCancelled, "ABORTED");
    else if (*sendFailure == HttpError::Kind::TimedOut)
      report(callbacks, kNoAnswerInTime, "TIMEOUT");
    else
      report(callbacks, sendFailureText, "NETWORK");
    co_return;
  }

  // Retries only when a credential was sent and this is the first attempt, so a message goes out
  // at most twice. A second 401 falls through to the ordinary refusal below.
  if (response.status == 401 && !auth.empty() && !renewed) {
    response.body.reset();  // nothing of the refusal is read: the request goes again
    co_return co_await streamOnce(api, identity, request, callbacks, true);
  }
  // Refused for want of a credential the account service failed to give: that failure is the cause.
  if (response.status == 401 && auth.empty())
    if (const auto& failure = api.tokenFailure()) {
      report(callbacks, failure->message, failure->code.value_or(""));
      co_return;
    }
  if (!response.ok()) {
    std::string text;
    std::optional<Failure> readFailure;
    try {
      text = co_await readAll(response, kErrorBodyLimit);
    } catch (const HttpError& e) {
      // A refusal whose body broke off is still a refusal; a cancelled one is a cancellation.
      if (e.kind() == HttpError::Kind::Cancelled || e.kind() == HttpError::Kind::TimedOut)
        readFailure = readFailureOf(e);
    }
    if (readFailure) {
      report(callbacks, readFailure->message, readFailure->code);
      co_return;
    }
    // A body that is not a JSON object, or was cut off, gives an empty record here, and the user
    // then reads the status instead, as in "Request failed (502)".
    const auto error = parseJsonObjectOrEmpty(text);
    const auto message = textField(error, "error");
    report(callbacks,
           message.empty() ? "Request failed (" + std::to_string(response.status) + ")"
                           : shortErrorText(message),
           codeField(error));
    co_return;
  }

  // Searches within the header value, so a suffix such as "; charset=utf-8" still counts as JSON.
  // The match is case-sensitive.
  if (response.header("Content-Type").value_or("").find("application/json") != std::string::npos) {
    std::string text;
    std::optional<Failure> readFailure;
    try {
      text = co_await readAll(response);
    } catch (const HttpError& e) {
      readFailure = readFailureOf(e);
    }
    if (readFailure) {
      report(callbacks, readFailure->message, readFailure->code);
      co_return;
    }
    // An answer in one piece goes out through the same callbacks as a stream, so the caller need
    // not know which came.
    dispatchWholeAnswer(text, conversationId, callbacks);
    co_return;
  }

  if (!response.body) {
    report(callbacks, "No response stream from the API", "NO_STREAM");
    co_return;
  }
  // Chunks are fed in the order they arrive. Afterwards the parser gets exactly one closing call,
  // fail or finish, depending on whether reading broke off.
  AgentStreamParser parser(callbacks, conversationId);
  std::optional<Failure> readFailure;
  try {
    while (auto chunk = co_await response.body->read()) parser.feed(*chunk);
  } catch (const HttpError& e) {
    readFailure = readFailureOf(e);
  }
  if (readFailure)
    parser.fail(readFailure->message, readFailure->code);
  else
    parser.finish();
}

}  // namespace

// The request and callbacks are taken by value because streamOnce holds references to them across
// its suspensions; here they live in this coroutine's frame until it ends. `api` and `identity`
// are references, so the caller must keep them alive until the task is done.
Task<void> streamAgentMessage(ServiceClient& api, IdentityLookup& identity, AgentRequest request,
                              StreamCallbacks callbacks) {
  bool aborted = false;
  try {
    co_await streamOnce(api, identity, request, callbacks);
  } catch (const boost::system::system_error&) {
    // Cancelled while waiting for something other than the request itself.
    aborted = true;
  }
  // Gives a cancellation during the token or identity lookup the same message and code as one
  // during the request.
  if (aborted) report(callbacks, kRequestCancelled, "ABORTED");
}

}  // namespace tavrel
