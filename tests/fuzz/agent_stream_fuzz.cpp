// Fuzz target for the agent answer stream and the texts it carries: any bytes, cut anywhere,
// must give valid UTF-8 to every callback, at most one completion and none after an error,
// the same text whatever the cut, and the same fields from the flat-object scanner as from
// the general JSON parser.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "core/chat/stream/agent_stream_parser.hpp"
#include "core/chat/stream/answer_text.hpp"
#include "core/chat/stream/epoch_seconds.hpp"
#include "core/chat/stream/payload_fields.hpp"
#include "core/chat/stream/utf8_stream_decoder.hpp"
#include "core/chat/stream/whole_answer.hpp"

namespace {

using namespace tavrel;

// Strict check written apart from the decoder it judges: the lead byte gives the length, the
// following bytes add six bits each, and the finished code point is then tested for range. Empty
// text is valid.
bool validUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A length of 0 marks a byte that can't start a character: 0x80 to 0xBF only continue one,
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upwards lies beyond U+10FFFF.
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || text.size() - i < length) return false;
    // The shift keeps just the payload bits of the lead. For E2 82 AC the length is 3, the mask
    // 0x7F >> 3 is 0x0F and code starts at 2; the next two bytes make it 0x82 and then 0x20AC.
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if ((byte & 0xC0) != 0x80) return false;
      code = code << 6 | (byte & 0x3F);
    }
    // Indexed by length. E0 80 80 passes the byte tests but gives 0, below 0x800, so it is refused
    // as overlong.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Aborts in every build, so a broken rule ends the process where an assert could be compiled out.
void require(bool condition) {
  if (!condition) std::abort();
}

// Runs the stream cut at `cut`; returns the answer text it reported.
std::string runStream(std::string_view bytes, std::size_t cut) {
  std::string answer;
  int completions = 0;
  bool failed = false;
  auto text = [](std::string_view t) { require(validUtf8(t)); };
  // The callbacks check each text as it arrives and share answer, completions and failed by
  // reference. A completion after an error aborts at once; an error after a completion is
  // accepted.
  StreamCallbacks callbacks{
      .onThinking = [] {},
      .onToolStart = text,
      .onToolComplete = [&](std::string_view tool, bool) { text(tool); },
      .onEvent = [&](std::string_view name,
                     const json& payload) { text(name), require(!payload.is_discarded()); },
      .onPlan = [](const AgentPlan& plan) { require(plan.tools.is_array()); },
      .onProgress = [&](const ToolProgress& p) { text(p.tool), text(p.status), text(p.error); },
      .onFinding =
          [&](const AgentFinding& f) { text(f.title), text(f.severity), text(f.status), text(f.tool); },
      .onToken = [&](std::string_view piece) { text(piece), require(!piece.empty()), answer += piece; },
      .onComplete =
          [&](const AgentCompletion& c) { text(c.conversationId), require(!failed), ++completions; },
      .onError = [&](std::string_view message,
                     std::string_view code) { text(message), text(code), failed = true; },
  };
  AgentStreamParser parser(callbacks, "fuzz", 256);
  parser.feed(bytes.substr(0, cut));
  parser.feed(bytes.substr(cut));
  parser.finish();
  require(completions <= 1);
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte picks the cut and still belongs to the input: with 10 bytes and a first byte of
  // 123 the cut is 3, compared with a cut at 5. Empty input must not reach the modulo.
  const std::size_t cut = size == 0 ? 0 : data[0] % size;
  require(runStream(bytes, cut) == runStream(bytes, size / 2));

  Utf8StreamDecoder whole, split;
  std::string decoded, pieces;
  whole.decode(bytes, decoded);
  whole.finish(decoded);
  split.decode(bytes.substr(0, cut), pieces);
  split.decode(bytes.substr(cut), pieces);
  split.finish(pieces);
  require(decoded == pieces && validUtf8(decoded));

  PayloadFields fields;
  const auto parsed = parseJson(decoded);
  // Both must agree on what is valid JSON, also for valid text that isn't an object; each field
  // then has to read as empty.
  require(fields.read(decoded) == parsed.has_value());
  if (parsed) {
    for (auto [field, key] : {std::pair{PayloadFields::Type, "type"},
                              {PayloadFields::Event, "event"},
                              {PayloadFields::Content, "content"},
                              {PayloadFields::Answer, "answer"}}) {
      // A missing key or a value of another type counts as an empty string. The contains test must
      // come before the lookup, because operator[] on a const object requires the key to exist.
      const bool isText = parsed->is_object() && parsed->contains(key) && (*parsed)[key].is_string();
      require(fields.text(field) == (isText ? (*parsed)[key].get_ref<const std::string&>() : std::string()));
    }
  }

  require(validUtf8(cleanAnswerText(decoded)));
  toEpochSeconds(json(decoded));
  // Gets the raw bytes, not the decoded text, so this path has to deal with invalid UTF-8 by
  // itself.
  dispatchWholeAnswer(bytes, "fuzz", {.onToken = [](std::string_view t) { require(validUtf8(t)); }});
  return 0;
}
