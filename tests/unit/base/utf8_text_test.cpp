/*
 * Checks the repair of ill-formed UTF-8, the removal of a byte order mark and cutting by
 * character. Some literals are split after an escape because a following hex digit, such as the b
 * after \xFF, would be read as part of it.
 */
#include "core/base/utf8_text.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(Utf8Text, ReplacesEachIllFormedSubpartWithOneReplacementCharacter) {
  struct Case {
    std::string_view bytes, want;
  };
  for (auto [bytes, want] : std::initializer_list<Case>{
           {"plain", "plain"},
           {"caf\xC3\xA9", "caf\xC3\xA9"},
           {"a\xFF"
            "b",
            "a\xEF\xBF\xBD"
            "b"},
           {"\xC3", "\xEF\xBF\xBD"},                                  // truncated at the end
           {"\xE2\x82x", "\xEF\xBF\xBDx"},                            // a maximal subpart is one U+FFFD
           {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong lead bytes
           {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
           {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
           {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
           {"0123456789abcdef\x80", "0123456789abcdef\xEF\xBF\xBD"},
       }) {
    // A row whose two texts are equal is valid input, so one table serves both the check and the
    // repair.
    EXPECT_EQ(isValidUtf8(bytes), bytes == want) << bytes;
    EXPECT_EQ(toValidUtf8(bytes), want) << bytes;
    EXPECT_TRUE(isValidUtf8(toValidUtf8(bytes)));
  }
}

TEST(Utf8Text, DropsOneLeadingByteOrderMark) {
  EXPECT_EQ(dropByteOrderMark("\xEF\xBB\xBF"
                              "a,b"),
            "a,b");
  EXPECT_EQ(dropByteOrderMark("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");
  // Only the first of two marks goes; the second stays as text.
  EXPECT_EQ(dropByteOrderMark("\xEF\xBB\xBF\xEF\xBB\xBF"
                              "a"),
            "\xEF\xBB\xBF"
            "a");
}

TEST(Utf8Text, CutsAtCharactersNotBytes) {
  EXPECT_EQ(firstCharacters("h\xC3\xA9llo", 2), "h\xC3\xA9");
  // The four bytes are one character, so a count of 1 must keep them all.
  EXPECT_EQ(firstCharacters("\xF0\x9F\x98\x80x", 1), "\xF0\x9F\x98\x80");
  EXPECT_EQ(firstCharacters("abc", 5), "abc");
  EXPECT_EQ(firstCharacters("abc", 0), "");
}

}  // namespace
}  // namespace tavrel
