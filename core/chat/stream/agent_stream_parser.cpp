/*
 * Turns the bytes of an agent's event stream into callbacks. feed decodes them into buffer_,
 * handleCompleteLines cuts out whole lines, handleLine finds the name and payload of each event,
 * and dispatch calls the matching callback. answerLength_ tracks how much of the answer has been
 * reported, so that pieces and whole snapshots can be mixed. finished_ means that the answer has
 * its completion or error, while ended_ closes the parser to further input.
 */
#include "core/chat/stream/agent_stream_parser.hpp"

#include <cstring>
#include <utility>

#include "core/base/white_space.hpp"
#include "core/chat/stream/stream_records.hpp"

namespace tavrel {
namespace {

// Chunks are decoded and split in slices of this size, so that the buffer never holds much
// more than one line however large a chunk is.
constexpr std::size_t kSliceBytes = 64u << 10;

constexpr std::string_view kLineTooLong = "The answer stream sent an event line too long to read";
constexpr std::string_view kAgentError = "The agent returned an error";

bool isContinuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Length of valid UTF-8 `text` in UTF-16 code units.
std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (char byte : text) {
    // Each character counts once at its lead byte and once more if it takes four bytes: "€" gives
    // 1 and an emoji 2.
    units += !isContinuation(byte);
    units += static_cast<unsigned char>(byte) >= 0xF0;  // a surrogate pair
  }
  return units;
}

// Byte offset in `text` of its `units`-th UTF-16 code unit; an offset inside a surrogate pair
// moves on to the end of that character.
std::size_t byteOffsetOfUnit(std::string_view text, std::size_t units) {
  std::size_t offset = 0;
  while (offset < text.size() && units > 0) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    // With one unit left before a four-byte character only that one is subtracted, which keeps the
    // unsigned count from wrapping, and the whole character is still passed over.
    units -= lead >= 0xF0 && units >= 2 ? 2 : 1;
    ++offset;
    while (offset < text.size() && isContinuation(text[offset])) ++offset;
  }
  return offset;
}

json payloadValue(std::string_view payload) {
  // A payload that does not parse becomes a null value, so the event is still dispatched.
  return parseJson(payload).value_or(json());
}

}  // namespace

AgentStreamParser::AgentStreamParser(StreamCallbacks callbacks, std::string requestConversationId,
                                     std::size_t maxLineBytes)
    : callbacks_(std::move(callbacks)),
      requestConversationId_(std::move(requestConversationId)),
      maxLineBytes_(maxLineBytes) {}

void AgentStreamParser::feed(std::string_view bytes) {
  // Input that arrives after finish or fail is ignored.
  if (ended_) return;
  while (!bytes.empty()) {
    const auto slice = bytes.substr(0, kSliceBytes);
    bytes.remove_prefix(slice.size());
    const std::size_t scanFrom = buffer_.size();  // the buffered part has no line feed
    decoder_.decode(slice, buffer_);
    handleCompleteLines(scanFrom);
  }
}

void AgentStreamParser::handleCompleteLines(std::size_t scanFrom) {
  const char* data = buffer_.data();
  const std::size_t size = buffer_.size();
  std::size_t lineStart = 0;
  while (scanFrom < size) {
    const void* found = std::memchr(data + scanFrom, '\n', size - scanFrom);
    if (!found) break;
    const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    // This line feed ends a line already reported as too long; its remainder is dropped and normal
    // reading resumes with the next line.
    if (skippingLine_)
      skippingLine_ = false;
    else if (end - lineStart > maxLineBytes_)
      reportError(kLineTooLong, "STREAM");
    else
      handleLine({data + lineStart, end - lineStart});
    lineStart = scanFrom = end + 1;
  }
  // The unfinished line is over the limit before its line feed has come. It is reported once here,
  // and skippingLine_ then discards the rest of it as it arrives, so the buffer cannot keep
  // growing.
  if (!skippingLine_ && size - lineStart > maxLineBytes_) {
    reportError(kLineTooLong, "STREAM");
    skippingLine_ = true;
  }
  if (skippingLine_)
    buffer_.clear();
  else
    buffer_.erase(0, lineStart);
}

void AgentStreamParser::handleLine(std::string_view line) {
  // A carriage return before the line feed goes with the white space trimmed below.
  if (line.starts_with("event:")) {
    // The name stays in force for the data lines that follow until another event line replaces it.
    eventName_ = trimWhiteSpace(line.substr(6));
    return;
  }
  if (!line.starts_with("data:")) return;
  const auto payload = trimWhiteSpace(line.substr(5));
  if (payload.empty() || !fields_.read(payload)) return;
  // A name inside the payload takes precedence over the one from the event line: first the type,
  // then the event field.
  std::string_view name = fields_.text(PayloadFields::Type);
  if (name.empty()) name = fields_.text(PayloadFields::Event);
  if (name.empty()) name = eventName_;
  dispatch(name, payload);
}

void AgentStreamParser::dispatch(std::string_view name, std::string_view payload) {
  const auto& on = callbacks_;
  if (name == "message" || name == "token" || name == "delta") {
    // Pieces of the answer use the fields already read, without parsing the payload into a json
    // value.
    appendPiece(fields_.text(PayloadFields::Content));
  } else if (name == "thinking") {
    if (on.onThinking) on.onThinking();
  } else if (name == "tool_start") {
    if (on.onToolStart) on.onToolStart(textField(payloadValue(payload), "tool"));
  } else if (name == "tool_complete") {
    const json event = payloadValue(payload);
    if (on.onToolComplete) on.onToolComplete(textField(event, "tool"), truthyField(event, "success"));
  } else if (name == "session.started" || name == "session.completed" || name == "interaction.required" ||
             name == "plan.created" || name == "tool.progress" || name == "finding.created") {
    const json event = payloadValue(payload);
    // The general callback runs before the specific one for the same event.
    if (on.onEvent) on.onEvent(name, event);
    if (name == "plan.created" && on.onPlan) on.onPlan(planOf(event));
    if (name == "tool.progress" && on.onProgress) on.onProgress(progressOf(event));
    if (name == "finding.created" && on.onFinding) on.onFinding(findingOf(event));
  } else if (name == "complete" || name == "done") {
    // Only the first completion is reported, and none after an error, since reportError sets
    // finished_ too.
    if (finished_) return;
    finished_ = true;
    if (on.onComplete) on.onComplete(streamCompletionOf(payloadValue(payload), requestConversationId_));
  } else if (name == "error") {
    const json event = payloadValue(payload);
    const auto message = textField(event, "error");
    reportError(message.empty() ? kAgentError : message, codeField(event));
  } else {
    // An event of any other name may still carry the answer so far; without one, takeSnapshot does
    // nothing.
    takeSnapshot(fields_.text(PayloadFields::Answer));
  }
}

void AgentStreamParser::appendPiece(std::string_view content) {
  if (content.empty()) return;
  // Counted even when no token callback is set, so that later snapshots are measured against the
  // right length.
  answerLength_ += utf16Length(content);
  if (callbacks_.onToken) callbacks_.onToken(content);
}

// A snapshot is the whole answer so far; only its part beyond what was already reported is new.
void AgentStreamParser::takeSnapshot(std::string_view answer) {
  if (answer.empty() || finished_) return;
  const std::size_t length = utf16Length(answer);
  // Only lengths are compared, not the text. After "Hel" (3 units) a snapshot "Hello" (5 units)
  // reports "lo"; one that is no longer than what was reported adds nothing.
  if (length <= answerLength_) return;
  const auto tail = answer.substr(byteOffsetOfUnit(answer, answerLength_));
  answerLength_ = length;
  if (!tail.empty() && callbacks_.onToken) callbacks_.onToken(tail);
}

// An error ends the answer: no completion follows it, though reading goes on.
void AgentStreamParser::reportError(std::string_view message, std::string_view code) {
  // Set before the callback runs, so the answer already counts as finished while the error is
  // being handled.
  finished_ = true;
  if (callbacks_.onError) callbacks_.onError(message, code);
}

// Marks the regular end of the stream and drops whatever is left of an unfinished line. If neither
// a completion nor an error came, it reports a completion with the conversation id of the request,
// so the caller is not left waiting.
void AgentStreamParser::finish() {
  if (ended_) return;
  ended_ = true;
  buffer_ = {};
  if (finished_) return;
  finished_ = true;
  if (callbacks_.onComplete) callbacks_.onComplete({.conversationId = requestConversationId_});
}

// Unlike reportError this also closes the parser: later calls of feed, finish or fail do nothing,
// so no completion follows.
void AgentStreamParser::fail(std::string_view message, std::string_view code) {
  if (ended_) return;
  ended_ = true;
  buffer_ = {};
  if (callbacks_.onError) callbacks_.onError(message, code);
}

}  // namespace tavrel
