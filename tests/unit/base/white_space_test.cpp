#include "core/base/white_space.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(WhiteSpace, TrimsAsciiAndUnicodeSpaces) {
  struct Case {
    std::string_view text, want;
  };
  for (auto [text, want] : std::initializer_list<Case>{
           {"  a b \t\r\n", "a b"},
           {"\xC2\xA0"
            "5\xE2\x80\xAF",
            "5"},  // no-break and narrow no-break spaces
           {"\xE3\x80\x80x\xEF\xBB\xBF", "x"},
           {"\xE2\x80\x8B"
            "x",
            "\xE2\x80\x8B"
            "x"},  // a zero-width space is not white space
           {"\xC2\xA3", "\xC2\xA3"},
           {" \xE2\x80\xA8 ", ""},
       })
    EXPECT_EQ(trimWhiteSpace(text), want) << text;
}

}  // namespace
}  // namespace tavrel
