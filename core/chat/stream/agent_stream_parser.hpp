#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "core/chat/stream/payload_fields.hpp"
#include "core/chat/stream/stream_callbacks.hpp"
#include "core/chat/stream/utf8_stream_decoder.hpp"

namespace tavrel {

inline constexpr std::size_t kMaxStreamLineBytes = 8u << 20;

// Reads the server-sent events of one agent answer and reports them through StreamCallbacks:
// feed() the body's chunks as they arrive, then finish() at its end or fail() when reading it
// failed. Only the unfinished last line is kept between chunks; a longer line than
// `maxLineBytes` is dropped and reported. Callbacks must not call back into the parser.
class AgentStreamParser {
 public:
  explicit AgentStreamParser(StreamCallbacks callbacks, std::string requestConversationId = {},
                             std::size_t maxLineBytes = kMaxStreamLineBytes);

  void feed(std::string_view bytes);
  // The unfinished last line is dropped; a stream that had no completion and no error
  // completes with only the request's conversation id.
  void finish();
  // Reading the stream failed: reports `message` and `code`, and nothing follows.
  void fail(std::string_view message, std::string_view code);

 private:
  void handleCompleteLines(std::size_t scanFrom);
  void handleLine(std::string_view line);
  void dispatch(std::string_view name, std::string_view payload);
  void appendPiece(std::string_view content);
  void takeSnapshot(std::string_view answer);
  void reportError(std::string_view message, std::string_view code);

  StreamCallbacks callbacks_;
  std::string requestConversationId_;
  std::size_t maxLineBytes_;
  Utf8StreamDecoder decoder_;
  std::string buffer_;  // the unfinished last line
  std::string eventName_;
  std::size_t answerLength_ = 0;  // of the answer so far, in UTF-16 code units as the service counts
  bool finished_ = false;
  bool skippingLine_ = false;  // inside a line that was too long
  bool ended_ = false;
  PayloadFields fields_;
};

}  // namespace tavrel
