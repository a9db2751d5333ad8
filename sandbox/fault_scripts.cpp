/*
 * Keeps scripted HTTP responses in queues and hands them out one per matching request. add
 * validates a JSON script and appends its responses to the queue for its path and method; take
 * removes and returns the next one for a request, or nothing when none is left. Scripts that break
 * the rules are refused with std::invalid_argument.
 */
#include "sandbox/fault_scripts.hpp"

#include <algorithm>
#include <stdexcept>

namespace tavrel::sandbox {
namespace {

bool isToken(std::string_view name) {
  // The unsigned char parameter matters: std::isalnum is undefined for negative values, which a
  // plain char can have.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

bool isHeaderValue(std::string_view value) {
  // A line break in the value would end the header early in the raw response.
  return std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

std::size_t wholeNumber(const Json& value, const char* name) {
  // A number written as 2.0 is refused too, as JSON parsing makes it a float.
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0)
    throw std::invalid_argument(std::string(name) + " must be a whole number of 0 or more");
  return value.get<std::size_t>();
}

ScriptedResponse parseResponse(const Json& spec) {
  if (!spec.is_object()) throw std::invalid_argument("each response must be an object");
  if (spec.contains("passThrough")) {
    // Compares with the JSON value true, so false, 1 and "true" are refused. A pass-through
    // carries no scripted response, hence no other key but a delay.
    if (spec["passThrough"] != Json(true) ||
        !std::all_of(spec.items().begin(), spec.items().end(),
                     [](const auto& item) { return item.key() == "passThrough" || item.key() == "delayMs"; }))
      throw std::invalid_argument("passThrough must be true and may come only with delayMs");
    ScriptedResponse slow;
    slow.passThrough = true;
    if (spec.contains("delayMs"))
      slow.delay = std::chrono::milliseconds(wholeNumber(spec["delayMs"], "delayMs"));
    return slow;
  }
  const auto status = spec.value("status", Json(200));
  if (!status.is_number_integer() || status.get<int>() < 200 || status.get<int>() > 599)
    throw std::invalid_argument("status must be a number from 200 to 599");
  ScriptedResponse scripted;
  scripted.response.status = static_cast<http::status>(status.get<int>());
  // bodyText wins when both are given. It is taken as it stands, while body is serialised, so a
  // body of "x" keeps its quotes.
  if (spec.contains("bodyText")) {
    if (!spec["bodyText"].is_string()) throw std::invalid_argument("bodyText must be a string");
    scripted.response.body = spec["bodyText"].get<std::string>();
    scripted.response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  } else if (spec.contains("body")) {
    scripted.response.body = toText(spec["body"]);
    scripted.response.headers.emplace_back("Content-Type", "application/json; charset=UTF-8");
  }
  if (spec.contains("headers")) {
    if (!spec["headers"].is_object()) throw std::invalid_argument("headers must be an object of strings");
    for (const auto& [name, value] : spec["headers"].items()) {
      if (!value.is_string() || !isToken(name) || !isHeaderValue(value.get<std::string>()))
        throw std::invalid_argument("header " + name + " is not a valid header");
      scripted.response.setHeader(name, value.get<std::string>());
    }
  }
  if (spec.contains("delayMs"))
    scripted.delay = std::chrono::milliseconds(wholeNumber(spec["delayMs"], "delayMs"));
  if (spec.contains("cutAfterBytes"))
    scripted.response.cutAfterBytes = wholeNumber(spec["cutAfterBytes"], "cutAfterBytes");
  return scripted;
}

}  // namespace

void FaultScripts::add(const Json& script) {
  if (!script.is_object()) throw std::invalid_argument("the script must be an object");
  const auto pathValue = script.value("path", Json());
  if (!pathValue.is_string() || !pathValue.get<std::string>().starts_with('/'))
    throw std::invalid_argument("path must start with /");
  const auto path = pathValue.get<std::string>();
  std::optional<std::string> method;  // any method when absent or empty
  if (script.contains("method") && !script["method"].is_null()) {
    if (!script["method"].is_string()) throw std::invalid_argument("method must be a string");
    method = script["method"].get<std::string>();
    // Upper case, because take compares this with the request's method name exactly.
    std::transform(method->begin(), method->end(), method->begin(),
                   [](unsigned char c) { return std::toupper(c); });
    if (method->empty()) method.reset();
  }
  const auto responses = script.value("responses", Json());
  if (!responses.is_array() || responses.empty())
    throw std::invalid_argument("responses must be a non-empty array");
  // The whole list is parsed before a queue is touched, so a bad entry late in it leaves the
  // queues as they were.
  std::deque<ScriptedResponse> parsed;
  for (const auto& spec : responses) parsed.push_back(parseResponse(spec));

  // A queue without a method is separate from one for GET on the same path. Emptied queues stay in
  // place and are filled again here.
  const auto it = std::find_if(queues_.begin(), queues_.end(), [&](const Queue& queue) {
    return queue.path == path && queue.method == method;
  });
  auto& queue = it != queues_.end() ? *it : queues_.emplace_back(Queue{path, method, {}});
  for (auto& response : parsed) queue.responses.push_back(std::move(response));
}

// Queues are tried in the order they were first added, and empty ones are passed over. With one
// response for any method and then one for GET on the same path, the first GET takes the former,
// the second the latter, and the third gets nullopt.
std::optional<ScriptedResponse> FaultScripts::take(const Request& request) {
  for (auto& queue : queues_) {
    if (queue.responses.empty() || queue.path != request.path()) continue;
    if (queue.method && *queue.method != request.methodName()) continue;
    auto next = std::move(queue.responses.front());
    queue.responses.pop_front();
    return next;
  }
  return std::nullopt;
}

}  // namespace tavrel::sandbox
