/*
 * Reports a complete response body through the stream callbacks: the bytes are decoded, parsed as
 * a JSON object and searched for an answer text, which goes to onToken ahead of onComplete.
 */
#include "core/chat/stream/whole_answer.hpp"

#include <string>

#include "core/chat/stream/stream_records.hpp"
#include "core/chat/stream/utf8_stream_decoder.hpp"

namespace tavrel {

void dispatchWholeAnswer(std::string_view body, std::string_view requestConversationId,
                         const StreamCallbacks& callbacks) {
  std::string text;
  Utf8StreamDecoder decoder;
  decoder.decode(body, text);
  // A character cut off at the end of the body still yields U+FFFD here.
  decoder.finish(text);
  const json answer = parseJsonObjectOrEmpty(text);
  std::string_view answerText;
  // The first non-empty text wins: {"answer": "", "message": "Hi"} gives "Hi".
  for (auto key : {"answer", "message", "content"})
    if (answerText.empty()) answerText = textField(answer, key);
  if (answerText.empty() && answer.contains("data")) answerText = textField(answer["data"], "answer");
  if (!answerText.empty() && callbacks.onToken) callbacks.onToken(answerText);
  if (callbacks.onComplete) callbacks.onComplete(answerCompletionOf(answer, requestConversationId));
}

}  // namespace tavrel
