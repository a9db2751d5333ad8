#include "core/chat/agent_stream.hpp"

#include "core/chat/stream/agent_stream_parser.hpp"
#include "core/chat/stream/whole_answer.hpp"
#include "core/platform/base64.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kUnreachable =
    "Could not reach the Tavrel API. The desktop build needs this origin allowed by the API CORS policy.";

void report(const StreamCallbacks& callbacks, std::string_view message, std::string_view code) {
  if (callbacks.onError) callbacks.onError(message, code);
}

Task<void> streamOnce(ServiceClient& api, IdentityLookup& identity, AgentRequest request,
                      const StreamCallbacks& callbacks) {
  auto auth = co_await api.getAuthHeader();
  auto current = co_await identity.currentIdentity();
  const std::string userId = request.userId.value_or(current.userId);
  std::optional<std::string> organisationId = request.organisationId;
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
  body["conversationId"] = request.conversationId ? ordered_json(*request.conversationId) : ordered_json();
  body["workspaceId"] = request.workspaceId.value_or("");
  body["source"] = request.source.value_or("chat");
  if (organisationId) body["organisationId"] = *organisationId;
  if (!request.files.empty()) {
    ordered_json files = ordered_json::array();
    for (const auto& file : request.files)
      files.push_back({{"name", file.name},
                       {"mimeType", file.mimeType.empty() ? "application/octet-stream" : file.mimeType},
                       {"base64", base64Encode(file.bytes)}});
    body["files"] = std::move(files);
  }
  body["mode"] = request.mode.value_or("chat");

  HttpRequest http{.method = "POST", .url = api.apiUrl() + "/ai/chat", .body = toJsonText(body),
                   .credentials = "include"};
  http.headers.push_back({"Content-Type", "application/json"});
  for (auto& header : auth) setHeader(http.headers, header.name, header.value);

  const std::string conversationId = request.conversationId.value_or("");
  HttpResponse response;
  std::optional<std::string> sendFailure;
  bool cancelled = false;
  try {
    response = co_await api.routedFetch().fetch(std::move(http));
  } catch (const HttpError& e) {
    cancelled = e.kind() == HttpError::Kind::Cancelled;
    sendFailure = e.what();
  }
  if (sendFailure) {
    if (cancelled)
      report(callbacks, kRequestCancelled, "ABORTED");
    else
      report(callbacks, kUnreachable, "NETWORK");
    co_return;
  }

  if (!response.ok()) {
    std::string text;
    try {
      text = co_await readAll(response, 1u << 20);
    } catch (const HttpError&) {
    }
    auto error = parseJsonObjectOrEmpty(text);
    std::string code;
    if (auto it = error.find("code"); it != error.end()) {
      if (it->is_string()) code = it->get<std::string>();
      else if (it->is_number_integer()) code = std::to_string(it->get<long long>());
    }
    auto message = stringField(error, "error");
    report(callbacks, message && !message->empty() ? *message : "Request failed (" + std::to_string(response.status) + ")",
           code);
    co_return;
  }

  if (response.header("Content-Type").value_or("").find("application/json") != std::string::npos) {
    std::string text;
    bool readFailed = false;
    try {
      text = co_await readAll(response);
    } catch (const HttpError&) {
      readFailed = true;
    }
    if (readFailed) {
      report(callbacks, "Stream interrupted", "STREAM");
      co_return;
    }
    dispatchWholeAnswer(text, conversationId, callbacks);
    co_return;
  }

  if (!response.body) {
    report(callbacks, "No response stream from the API", "NO_STREAM");
    co_return;
  }
  AgentStreamParser parser(callbacks, conversationId);
  std::optional<HttpError> readFailure;
  try {
    while (auto chunk = co_await response.body->read()) parser.feed(*chunk);
  } catch (const HttpError& e) {
    readFailure = e;
  }
  if (!readFailure) {
    parser.finish();
  } else if (readFailure->kind() == HttpError::Kind::Cancelled) {
    parser.fail(kRequestCancelled, "ABORTED");
  } else {
    parser.fail(*readFailure->what() ? readFailure->what() : "Stream interrupted", "STREAM");
  }
}

}  // namespace

Task<void> streamAgentMessage(ServiceClient& api, IdentityLookup& identity, AgentRequest request,
                              StreamCallbacks callbacks) {
  bool aborted = false;
  try {
    co_await streamOnce(api, identity, std::move(request), callbacks);
  } catch (const boost::system::system_error&) {
    // Cancelled while waiting for something other than the request itself.
    aborted = true;
  }
  if (aborted) report(callbacks, kRequestCancelled, "ABORTED");
}

}  // namespace tavrel
