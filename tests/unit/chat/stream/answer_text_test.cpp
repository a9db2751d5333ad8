/*
 * Runs cleanAnswerText over a table of raw answers and compares what is left once reasoning
 * blocks, comments and outer space are gone.
 */
#include "core/chat/stream/answer_text.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(CleanAnswerText, RemovesReasoningAndComments) {
  struct Case {
    std::string_view in, want;
  };
  // A block ends at the first closing tag, so "a<think>x<think>y</think>b</think>c" keeps the b
  // and drops the stray second close, giving "abc". An unclosed block takes the rest of the text
  // with it, while an unclosed comment stays.
  for (auto [in, want] : std::initializer_list<Case>{
           {"", ""},
           {"  plain answer \n", "plain answer"},
           {"a<think>x</think>b", "ab"},
           {"a<THINKING>x</Think>b<think>y</thinking>c", "abc"},
           {"a<think>x<think>y</think>b</think>c", "abc"},
           {"a<thinking>rest", "a"},
           {"a<think>x</think>b<think>unclosed</think", "ab"},
           {"a</think>b</THINKING>c", "abc"},
           {"<thinker>kept</thinker>", "<thinker>kept</thinker>"},
           {"<!--dify-deepseek-reasoning-->hidden-->shown", "shown"},
           {"<!--DIFY-DEEPSEEK-REASONING-->one--><!--dify-deepseek-reasoning-->two-->x", "x"},
           {"a<!-- note -->b<!---->c<!-- unclosed", "abc<!-- unclosed"},
           {"<!-->x-->y", "y"},
           {"x\n\n\n\ny\n\n\nz\n\nw", "x\n\ny\n\nz\n\nw"},
           {"x\r\n\r\n\r\ny", "x\r\n\r\n\r\ny"},
           {"<think>all hidden</think>\n\n\n  \xC2\xA0", ""},
           {"\xE2\x80\x83\xEF\xBB\xBFtext\xE3\x80\x80", "text"},
       })
    EXPECT_EQ(cleanAnswerText(in), want) << in;
}

}  // namespace
}  // namespace tavrel
