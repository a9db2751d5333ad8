/*
 * Feeds event stream text to the agent stream parser and compares the handler calls, recorded as
 * short strings, with the expected list. Bytes go in through feed in chunks of any size, whole
 * lines are turned into calls, and finish or fail ends the stream. When neither a completion nor
 * an error has come, finish itself reports a completion with the request's conversation id, which
 * is why many lists end in "complete:req-1". Most tables run through a helper that cuts the input
 * at each possible place.
 */
#include "core/chat/stream/agent_stream_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/chat/stream/stream_recorder.hpp"

namespace tavrel {
namespace {

using Calls = std::vector<std::string>;

// One stream and the calls it must give. The name and input are views, so text built at run time
// must be kept alive by the caller while the transcript is in use.
struct Transcript {
  std::string_view name;
  std::string_view input;
  Calls want;
  std::size_t maxLineBytes = kMaxStreamLineBytes;
};

// Each call builds a new parser, so no partial line, event name or answer carries over from one
// way of cutting to the next.
Calls parse(const Transcript& t, const std::vector<std::string_view>& chunks) {
  Calls calls;
  AgentStreamParser parser(test::recordCalls(calls), "req-1", t.maxLineBytes);
  for (auto chunk : chunks) parser.feed(chunk);
  parser.finish();
  return calls;
}

// The calls must not depend on where the transport cut the bytes: the transcript is fed
// whole, in two chunks cut at every byte, and one byte at a time.
void expectAtEverySplit(const Transcript& t) {
  EXPECT_EQ(parse(t, {"", t.input}), t.want) << t.name << ", whole";
  // An input of n bytes is parsed n - 1 times here, so the work grows with the square of its
  // length. Very long inputs should call parse directly.
  for (std::size_t cut = 1; cut < t.input.size(); ++cut) {
    const auto got = parse(t, {t.input.substr(0, cut), t.input.substr(cut)});
    if (got != t.want) {
      ADD_FAILURE() << t.name << ", cut at byte " << cut << ": " << testing::PrintToString(got);
      // One wrong cut is enough; without this stop, a single fault could print the same failure
      // for hundreds of cuts.
      break;
    }
  }
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < t.input.size(); ++i) bytes.push_back(t.input.substr(i, 1));
  EXPECT_EQ(parse(t, bytes), t.want) << t.name << ", byte by byte";
}

// The route is chosen by the payload's "type", then its "event" field, then the last event line.
// That last name survives blank lines, unlike in standard server-sent events. Each data line is a
// payload of its own and is never joined with the next, so an object spread over two data lines
// gives two unreadable payloads and no call. In the invalid bytes case, FF gives one replacement
// character and the cut-off pair E2 82 gives another.
TEST(AgentStreamParser, LinesAndEventNames) {
  // The byte order mark stands in a literal of its own because the "da" of "data" are hex digits
  // and would be taken into the \xBF escape.
  for (const auto& t : std::initializer_list<Transcript>{
           {"event name stays for following data lines, across blank lines",
            "event: token\ndata: {\"content\":\"Hel\"}\n\n\ndata: {\"content\":\"lo\"}\n\n",
            {"token:Hel", "token:lo", "complete:req-1"}},
           {"payload type overrides the event line",
            "event: token\ndata: {\"type\":\"done\",\"conversationId\":\"c9\"}\n",
            {"complete:c9"}},
           {"payload event field names it when there is no type",
            "event: thinking\ndata: {\"event\":\"token\",\"content\":\"x\"}\n",
            {"token:x", "complete:req-1"}},
           {"a new event line replaces the name",
            "event:token\ndata: {\"content\":\"a\"}\nevent:  thinking \ndata: {}\n",
            {"token:a", "thinking", "complete:req-1"}},
           {"carriage return and line feed",
            "event: token\r\ndata: {\"content\":\"a\"}\r\n\r\n",
            {"token:a", "complete:req-1"}},
           {"comments, ids, indented and other-case prefixes are ignored",
            ": keep-alive\nid: 7\n data: {\"type\":\"token\",\"content\":\"a\"}\nDATA: "
            "{\"type\":\"token\",\"content\":\"b\"}\n"
            "retry: 10\n",
            {"complete:req-1"}},
           {"payload and event name are trimmed of white space",
            "event: \xC2\xA0token\t\ndata:\t {\"content\":\"a\"} \xE2\x80\xA8\n",
            {"token:a", "complete:req-1"}},
           {"payloads that are empty or not JSON are skipped",
            "data:\ndata:   \ndata: hello\ndata: {\"type\":\"token\",\ndata: \"content\":\"a\"}\ndata: {} "
            "x\n",
            {"complete:req-1"}},
           {"a JSON value that is not an object routes by the event name",
            "event: thinking\ndata: 42\n",
            {"thinking", "complete:req-1"}},
           {"the unfinished last line is not handled",
            "data: {\"type\":\"token\",\"content\":\"a\"}\ndata: {\"type\":\"token\",\"content\":\"b\"}",
            {"token:a", "complete:req-1"}},
           {"multi-byte characters and escapes survive any cut",
            "data: {\"type\":\"token\",\"content\":\"na\xC3\xAFve \xF0\x9F\x98\x80 \\u00e9\\n\"}\n",
            {"token:na\xC3\xAFve \xF0\x9F\x98\x80 \xC3\xA9\n", "complete:req-1"}},
           {"invalid bytes become replacement characters",
            "data: {\"type\":\"token\",\"content\":\"a\xFF\xE2\x82z\"}\n",
            {"token:a\xEF\xBF\xBD\xEF\xBF\xBDz", "complete:req-1"}},
           {"a byte order mark before the first line is dropped",
            "\xEF\xBB\xBF"
            "data: {\"type\":\"token\",\"content\":\"x\"}\n",
            {"token:x", "complete:req-1"}},
       })
    expectAtEverySplit(t);
}

// The parser remembers how much answer it has passed on, and a snapshot gives only what lies
// beyond that length. After "Hel" and "Hello" the length is 5, so "Hi" gives nothing and changes
// nothing; the piece "!" makes it 6, and "Hello!?" then gives "?". Only the length is compared,
// not the text: after "ab" a snapshot of three Japanese characters gives just the third. Counting
// bytes would have cut inside the first one.
TEST(AgentStreamParser, AnswerPiecesAndSnapshots) {
  // In the payload with "answer" twice the later null wins, so there is no text to pass on.
  for (const auto& t : std::initializer_list<Transcript>{
           {"snapshots give only their new tail; an unchanged one gives nothing",
            "data: {\"answer\":\"He\"}\ndata: {\"answer\":\"Hello\"}\ndata: {\"answer\":\"Hello\"}\n"
            "data: {\"answer\":\"Hello world\"}\n",
            {"token:He", "token:llo", "token: world", "complete:req-1"}},
           {"pieces and snapshots share one answer so far",
            "data: {\"type\":\"token\",\"content\":\"Hel\"}\ndata: {\"answer\":\"Hello\"}\ndata: "
            "{\"answer\":\"Hi\"}\n"
            "data: {\"type\":\"delta\",\"content\":\"!\"}\ndata: {\"type\":\"message\",\"content\":\"\"}\n"
            "data: {\"answer\":\"Hello!?\"}\n",
            {"token:Hel", "token:lo", "token:!", "token:?", "complete:req-1"}},
           {"the answer so far counts characters as the service does, never cutting one",
            "data: {\"type\":\"token\",\"content\":\"ab\"}\n"
            "data: {\"answer\":\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\"}\n"
            "data: {\"type\":\"token\",\"content\":\"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\"}\n"
            "data: {\"answer\":\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xF0\x9F\x98\x80\xF0\x9F\x98\x80!\"}\n",
            {"token:ab", "token:\xE8\xAA\x9E", "token:\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "token:!",
             "complete:req-1"}},
           {"a content or answer that is not a text is ignored",
            "data: {\"type\":\"token\",\"content\":5}\ndata: {\"answer\":[\"x\"]}\n"
            "data: {\"answer\":\"a\",\"answer\":null}\n",
            {"complete:req-1"}},
           {"after completion pieces still arrive but snapshots do not",
            "data: {\"type\":\"done\"}\ndata: {\"type\":\"token\",\"content\":\"late\"}\ndata: "
            "{\"answer\":\"later still\"}\n",
            {"complete:req-1", "token:late"}},
           {"an unknown event is read as a snapshot",
            "event: status\ndata: {\"answer\":\"ok\",\"stage\":2}\nevent: status\ndata: {\"stage\":3}\n",
            {"token:ok", "complete:req-1"}},
       })
    expectAtEverySplit(t);
}

// Session, interaction, plan, progress and finding events are passed on as a general call with the
// whole payload, and the last three then give a specific call as well, in that order. The expected
// payloads have their keys in alphabetical order, not in the order received. A missing field does
// not suppress a call: a tool_complete without fields gives an empty name and "no", and a plan
// whose tools are not a list gives "[]", with "-" for the absent iteration limit.
TEST(AgentStreamParser, ToolsPlanProgressAndFindings) {
  for (const auto& t : std::initializer_list<Transcript>{
           {"tool start and complete, success taken as yes/no",
            "data: {\"type\":\"thinking\"}\ndata: {\"type\":\"tool_start\",\"tool\":\"sql\"}\n"
            "data: {\"type\":\"tool_complete\",\"tool\":\"sql\",\"success\":true}\n"
            "data: {\"type\":\"tool_complete\",\"tool\":\"chart\",\"success\":0}\n"
            "data: {\"type\":\"tool_complete\",\"tool\":\"web\",\"success\":\"yes\"}\n"
            "data: {\"type\":\"tool_complete\"}\n",
            {"thinking", "tool_start:sql", "tool_complete:sql|yes", "tool_complete:chart|no",
             "tool_complete:web|yes", "tool_complete:|no", "complete:req-1"}},
           {"session and interaction events pass their whole payload",
            "event: session.started\ndata: {\"sessionId\":\"s1\"}\n"
            "data: "
            "{\"type\":\"interaction.required\",\"kind\":\"confirm\",\"question\":\"Go?\",\"options\":["
            "\"yes\"]}\n"
            "event: session.completed\ndata: {}\n",
            {"event:session.started {\"sessionId\":\"s1\"}",
             "event:interaction.required "
             "{\"kind\":\"confirm\",\"options\":[\"yes\"],\"question\":\"Go?\",\"type\":"
             "\"interaction.required\"}",
             "event:session.completed {}", "complete:req-1"}},
           {"plan, with and without tools",
            "event: plan.created\ndata: {\"tools\":[\"sql\",\"chart\"],\"maxIterations\":6}\n"
            "event: plan.created\ndata: {\"tools\":\"sql\"}\n",
            {"event:plan.created {\"maxIterations\":6,\"tools\":[\"sql\",\"chart\"]}",
             "plan:[\"sql\",\"chart\"]|6", "event:plan.created {\"tools\":\"sql\"}", "plan:[]|-",
             "complete:req-1"}},
           {"progress and findings",
            "event: tool.progress\ndata: "
            "{\"tool\":\"sql\",\"status\":\"completed\",\"ok\":false,\"elapsedMs\":12.5,"
            "\"error\":\"timeout\"}\n"
            "event: finding.created\ndata: {\"title\":\"Churn "
            "up\",\"severity\":\"high\",\"status\":\"new\",\"tool\":"
            "\"sql\"}\n",
            {"event:tool.progress "
             "{\"elapsedMs\":12.5,\"error\":\"timeout\",\"ok\":false,\"status\":\"completed\",\"tool\":"
             "\"sql\"}",
             "progress:sql|completed|false|12.5|timeout",
             "event:finding.created {\"severity\":\"high\",\"status\":\"new\",\"title\":\"Churn "
             "up\",\"tool\":\"sql\"}",
             "finding:Churn up|high|new|sql", "complete:req-1"}},
       })
    expectAtEverySplit(t);
}

// A completion or an error settles the stream: a later "done" is ignored and finish adds nothing,
// but later errors are still reported. An empty conversation id counts as missing and falls back
// to the request's. Elapsed time is held as a floating-point number, so 1500 is recorded as
// 1500.0. An error takes its text from "error" alone; with just a "message" the general text is
// used, and the numeric code 402 becomes the text "402".
TEST(AgentStreamParser, CompletionAndErrors) {
  for (
      const auto& t : std::initializer_list<Transcript>{
          {"completion record, conversation_id when conversationId is missing",
           "event: complete\n"
           R"(data: {"conversation_id":"c2","sources":["a.csv"],"toolResults":{"n":1},"usage":{"totalTokens":9},)"
           R"("elapsedMs":1500,"agents":["analyst"],"richResponse":{"kind":"table"},"interaction":{"kind":"choice"}})"
           "\n",
           {R"(complete:c2 {"agents":["analyst"],"elapsedMs":1500.0,"interaction":{"kind":"choice"},)"
            R"("richResponse":{"kind":"table"},"sources":["a.csv"],"toolResults":{"n":1},"usage":{"totalTokens":9}})"}},
          {"the request's conversation id when the event names none; fields of the wrong kind are dropped",
           R"(data: {"type":"complete","conversationId":"","sources":"a","usage":3,"elapsedMs":"1"})"
           "\n",
           {"complete:req-1"}},
          {"a second completion is ignored",
           "data: {\"type\":\"done\",\"conversationId\":\"c1\"}\nevent: done\ndata: {}\n",
           {"complete:c1"}},
          {"an error event ends without completion, later ones still report",
           "data: {\"type\":\"token\",\"content\":\"a\"}\n"
           "data: {\"type\":\"error\",\"error\":\"Out of credits\",\"code\":\"AI_CREDITS_EXHAUSTED\"}\n"
           "data: {\"type\":\"done\"}\nevent: error\ndata: {\"message\":\"m\",\"code\":402}\n",
           {"token:a", "error:Out of credits|AI_CREDITS_EXHAUSTED", "error:The agent returned an error|402"}},
          {"an error event after completion still reports",
           "data: {\"type\":\"done\"}\ndata: {\"type\":\"error\",\"error\":\"late\"}\n",
           {"complete:req-1", "error:late|"}},
      })
    expectAtEverySplit(t);
}

// A depth of 3 gives "[[[]]]".
std::string nestedArrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// A payload nested deeper than the bound is unreadable and skipped; one at the bound is read.
TEST(AgentStreamParser, SkipsPayloadsNestedTooDeep) {
  const std::string done = "data: {\"type\":\"done\",\"conversationId\":\"c2\"}\n";
  // The payload object and richResponse are two levels, so 126 arrays make 128, the deepest that
  // is read. With 127 arrays the depth is 129 and the line is skipped. The token and interaction
  // payloads add one object to 128 arrays and also reach 129.
  const std::string atBound =
      R"(data: {"type":"done","conversationId":"c1","richResponse":{"x":)" + nestedArrays(126) + "}}\n";
  // The plain completion that follows has another id, so "c2" shows both that the deep line was
  // skipped and that reading went on after it.
  const std::string tooDeep = R"(data: {"type":"done","conversationId":"c1","richResponse":{"x":)" +
                              nestedArrays(127) + "}}\n" + done;
  const std::string deepToken =
      R"(data: {"type":"token","content":"a","x":)" + nestedArrays(128) + "}\n" + done;
  const std::string deepInteraction = R"(data: {"type":"interaction.required","kind":"approval","options":)" +
                                      nestedArrays(128) + "}\n" + done;
  for (const auto& t : std::initializer_list<Transcript>{
           {"at the bound", atBound, {R"(complete:c1 {"richResponse":{"x":)" + nestedArrays(126) + "}}"}},
           {"a completion one level deeper", tooDeep, {"complete:c2"}},
           {"a token", deepToken, {"complete:c2"}},
           {"an interaction request", deepInteraction, {"complete:c2"}},
       })
    expectAtEverySplit(t);

  // 100000 levels (600 KB) in each field a completion carries.
  for (const char* field : {"richResponse", "sources", "usage", "interaction", "toolResults"}) {
    // Malformed as well as deep: the braces are never closed. Together with the well-formed
    // payload below, it checks that neither form exhausts the stack, as one recursive call per
    // level could.
    const std::string deep =
        "data: {\"type\":\"done\",\"" + std::string(field) + "\":" + std::string(100000, '{') + "\n" + done;
    std::string payload = "data: {\"type\":\"done\",\"" + std::string(field) + "\":";
    // Each level adds five bytes here and one closing brace afterwards, which makes the 600 KB.
    for (int i = 0; i < 100000; ++i) payload += "{\"a\":";
    payload += "1" + std::string(100000, '}') + "}\n";
    // Parsed in one chunk, since trying each cut would mean about 600000 parses of 600 KB. The
    // joined strings are temporaries that live until the end of the full expression, so the views
    // into them stay valid during the parse.
    EXPECT_EQ(parse({.input = payload + done}, {payload + done}), Calls{"complete:c2"}) << field;
    EXPECT_EQ(parse({.input = deep}, {deep}), Calls{"complete:c2"}) << field << ", unclosed";
  }
}

TEST(AgentStreamParser, DropsLinesLongerThanTheBound) {
  // The line feed is not part of the length but a carriage return is: the same line ending in
  // "\r\n" counts 40 bytes and is dropped. The dropped line is reported as an error, so finish
  // adds no completion, yet the "ok" token behind it is still delivered. An overlong last line is
  // reported even though its line feed never came.
  constexpr std::size_t kBound = 39;  // the length of the first line below
  for (const auto& t : std::initializer_list<Transcript>{
           {"a line of exactly the bound is read",
            "data: {\"type\":\"token\",\"content\":\"abcd\"}\n",
            {"token:abcd", "complete:req-1"},
            kBound},
           {"one byte more, its carriage return included, is dropped and reading goes on",
            "data: {\"type\":\"token\",\"content\":\"abcd\"}\r\ndata: "
            "{\"type\":\"token\",\"content\":\"ok\"}\n",
            {"error:The answer stream sent an event line too long to read|STREAM", "token:ok"},
            kBound},
           {"a long unfinished last line is reported too",
            "data: {\"type\":\"token\",\"content\":\"a\"}\ndata: "
            "{\"answer\":\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
            {"token:a", "error:The answer stream sent an event line too long to read|STREAM"},
            kBound},
       })
    expectAtEverySplit(t);
}

TEST(AgentStreamParser, EightMebibyteLines) {
  const std::string head = "data: {\"type\":\"token\",\"content\":\"";
  const std::string tail = "\"}";
  // The filler takes what head and tail leave, so the line without its line feed is exactly as
  // long as the bound.
  const std::string fits =
      head + std::string(kMaxStreamLineBytes - head.size() - tail.size(), 'x') + tail + "\n";
  const std::string tooLong = head + std::string(kMaxStreamLineBytes, 'y') + tail + "\n";
  const std::string next = "data: {\"type\":\"token\",\"content\":\"next\"}\n";
  Calls calls;
  AgentStreamParser parser(test::recordCalls(calls));
  const std::string stream = fits + tooLong + next;
  // Pieces of 1 MiB make both long lines span many feeds, so the length has to be counted across
  // chunks. The last substr is simply shorter, as it stops at the end of the stream.
  for (std::size_t at = 0; at < stream.size(); at += 1u << 20)
    parser.feed(std::string_view(stream).substr(at, 1u << 20));
  parser.finish();
  ASSERT_EQ(calls.size(), 3u);
  // Only the length is compared, which keeps megabytes of filler out of a failure message.
  EXPECT_EQ(calls[0].size(), std::string("token:").size() + kMaxStreamLineBytes - head.size() - tail.size());
  EXPECT_EQ(calls[1], "error:The answer stream sent an event line too long to read|STREAM");
  EXPECT_EQ(calls[2], "token:next");
}

TEST(AgentStreamParser, FailedReadEndsTheStream) {
  struct Case {
    std::string_view name, before;
    Calls want;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"cancelled while answering keeps the pieces and never completes",
            "data: {\"type\":\"token\",\"content\":\"a\"}\n",
            {"token:a", "error:Request cancelled|ABORTED"}},
           {"an interruption after completion still reports",
            "data: {\"type\":\"done\"}\n",
            {"complete:req-1", "error:Request cancelled|ABORTED"}},
       }) {
    Calls calls;
    AgentStreamParser parser(test::recordCalls(calls), "req-1");
    parser.feed(c.before);
    parser.fail("Request cancelled", "ABORTED");
    // After the first fail the parser is closed: this token, the second fail and finish must all
    // leave the recorded calls unchanged. The "ABORTED" error is therefore the last call, whether
    // or not a completion came before it.
    parser.feed("data: {\"type\":\"token\",\"content\":\"after\"}\n");
    parser.fail("Stream interrupted", "STREAM");
    parser.finish();
    EXPECT_EQ(calls, c.want) << c.name;
  }
}

}  // namespace
}  // namespace tavrel
