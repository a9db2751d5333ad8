/*
 * Passes complete answer bodies to dispatchWholeAnswer and compares the recorded callbacks with
 * the expected ones. A body with text gives one token call and then the completion, while a body
 * without text, or one that is not a JSON object, gives the completion alone. Errors are not
 * reported through onError in these cases.
 */
#include "core/chat/stream/whole_answer.hpp"

#include <gtest/gtest.h>

#include "tests/unit/chat/stream/stream_recorder.hpp"

namespace tavrel {
namespace {

TEST(DispatchWholeAnswer, OneTokenThenTheCompletion) {
  struct Case {
    std::string_view body;
    std::vector<std::string> want;
  };
  // An empty answer gives way to message. Without a conversation id in the body, the completion
  // carries the id passed in, "req-1". The tool results and agents of the long row do not reach
  // the completion, and its elapsed 20 comes back as a floating-point 20.0.
  for (
      const auto& c : std::initializer_list<Case>{
          {R"({"answer":"Hi","conversation_id":"c7"})", {"token:Hi", "complete:c7"}},
          {R"({"answer":"","message":"From message","conversationId":"c8"})",
           {"token:From message", "complete:c8"}},
          {R"({"content":"From content"})", {"token:From content", "complete:req-1"}},
          {R"({"data":{"answer":"Nested"}})", {"token:Nested", "complete:req-1"}},
          {R"({"answer":"x","sources":["s"],"usage":{"totalTokens":3},"elapsedMs":20,"richResponse":{"k":1},)"
           R"("interaction":{"kind":"ask"},"toolResults":[1],"agents":["a"]})",
           {"token:x",
            "complete:req-1 "
            "{\"elapsedMs\":20.0,\"interaction\":{\"kind\":\"ask\"},\"richResponse\":{\"k\":1},"
            "\"sources\":[\"s\"],\"usage\":{\"totalTokens\":3}}"}},
          {R"({"answer":"caf)"
           "\xC3"
           R"("})",
           {"token:caf\xEF\xBF\xBD", "complete:req-1"}},
          {"{}", {"complete:req-1"}},
          {"not json", {"complete:req-1"}},
          {R"(["answer"])", {"complete:req-1"}},
          {"", {"complete:req-1"}},
      }) {
    std::vector<std::string> calls;
    dispatchWholeAnswer(c.body, "req-1", test::recordCalls(calls));
    EXPECT_EQ(calls, c.want) << c.body;
  }
}

// A body nested deeper than the bound reads as no JSON: an empty record.
TEST(DispatchWholeAnswer, ABodyNestedTooDeepIsAnEmptyRecord) {
  // The enclosing object adds a level, so 128 brackets reach depth 129. The answer and the id
  // stand before the nesting, yet neither may be used.
  for (std::size_t depth : {128, 100000}) {
    const std::string body = R"({"answer":"x","conversationId":"c1","richResponse":)" +
                             std::string(depth, '[') + std::string(depth, ']') + "}";
    std::vector<std::string> calls;
    dispatchWholeAnswer(body, "req-1", test::recordCalls(calls));
    EXPECT_EQ(calls, std::vector<std::string>{"complete:req-1"}) << depth;
  }
}

}  // namespace
}  // namespace tavrel
