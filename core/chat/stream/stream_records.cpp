/*
 * Builds the typed stream records from JSON payloads without failing on unexpected shapes. The
 * readers go through member() and check the type they need, so an absent or mistyped field becomes
 * empty text, no value, null or an empty list. The records own copies of what they take, so they
 * do not depend on the payload afterwards.
 */
#include "core/chat/stream/stream_records.hpp"

namespace tavrel {
namespace {

// Points into `payload`, so it must not outlive it. A key holding null gives a pointer to that
// null, whereas nullptr means the key is absent or the payload is not an object.
const json* member(const json& payload, std::string_view key) {
  if (!payload.is_object()) return nullptr;
  auto it = payload.find(key);
  return it == payload.end() ? nullptr : &*it;
}

// Numbers sent as text are not converted: "12" gives no value.
std::optional<double> numberField(const json& payload, std::string_view key) {
  const json* value = member(payload, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

json recordOrNull(const json& payload, std::string_view key) {
  const json* value = member(payload, key);
  return value && value->is_object() ? *value : json();
}

json listOrEmpty(const json& payload, std::string_view key) {
  const json* value = member(payload, key);
  return value && value->is_array() ? *value : json::array();
}

}  // namespace

// The view refers to the string inside `payload`; copy it before the payload changes or goes away.
std::string_view textField(const json& payload, std::string_view key) {
  const json* value = member(payload, key);
  if (!value || !value->is_string()) return {};
  return value->get_ref<const std::string&>();
}

bool truthyField(const json& payload, std::string_view key) {
  const json* value = member(payload, key);
  if (!value) return false;
  switch (value->type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      return false;
    case json::value_t::boolean:
      return value->get<bool>();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: {
      const double number = value->get<double>();
      return number == number && number != 0;  // NaN is no
    }
    // Only emptiness counts, so the texts "false" and "0" are yes; objects and arrays are yes
    // below even when empty.
    case json::value_t::string:
      return !value->get_ref<const std::string&>().empty();
    default:
      return true;
  }
}

std::string codeField(const json& payload) {
  const json* value = member(payload, "code");
  if (value && value->is_string()) return value->get<std::string>();
  // is_number_integer() also covers unsigned values. 404 gives "404", but 404.0 is a
  // floating-point number and gives empty text.
  if (value && value->is_number_integer()) return std::to_string(value->get<long long>());
  return {};
}

AgentPlan planOf(const json& payload) {
  return {.tools = listOrEmpty(payload, "tools"), .maxIterations = numberField(payload, "maxIterations")};
}

// `ok` stays unset unless a boolean was sent, which keeps "not reported" apart from false.
ToolProgress progressOf(const json& payload) {
  const json* ok = member(payload, "ok");
  return {.tool = std::string(textField(payload, "tool")),
          .status = std::string(textField(payload, "status")),
          .ok = ok && ok->is_boolean() ? std::optional<bool>(ok->get<bool>()) : std::nullopt,
          .elapsedMs = numberField(payload, "elapsedMs"),
          .error = std::string(textField(payload, "error"))};
}

AgentFinding findingOf(const json& payload) {
  return {.title = std::string(textField(payload, "title")),
          .severity = std::string(textField(payload, "severity")),
          .status = std::string(textField(payload, "status")),
          .tool = std::string(textField(payload, "tool"))};
}

// An empty or non-text id falls through to the next source. `toolResults` and `agents` keep their
// defaults, null and an empty list.
AgentCompletion answerCompletionOf(const json& payload, std::string_view requestConversationId) {
  std::string_view id = textField(payload, "conversationId");
  if (id.empty()) id = textField(payload, "conversation_id");
  if (id.empty()) id = requestConversationId;
  return {.conversationId = std::string(id),
          .sources = listOrEmpty(payload, "sources"),
          .usage = recordOrNull(payload, "usage"),
          .elapsedMs = numberField(payload, "elapsedMs"),
          .richResponse = recordOrNull(payload, "richResponse"),
          .interaction = recordOrNull(payload, "interaction")};
}

AgentCompletion streamCompletionOf(const json& payload, std::string_view requestConversationId) {
  AgentCompletion completion = answerCompletionOf(payload, requestConversationId);
  // Copied whatever its type, unlike `agents`, which must be a list to be kept.
  if (const json* toolResults = member(payload, "toolResults")) completion.toolResults = *toolResults;
  completion.agents = listOrEmpty(payload, "agents");
  return completion;
}

}  // namespace tavrel
