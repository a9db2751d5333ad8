/*
 * Checks that Utf8StreamDecoder gives the same text however the bytes are split into chunks. Each
 * table row is decoded whole, cut in two at every position, and one byte at a time. A separate
 * test looks at the output between chunks, to see that an unfinished character is held back.
 */
#include "core/chat/stream/utf8_stream_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

constexpr std::string_view R = "\xEF\xBF\xBD";  // U+FFFD

// A single decoder must see all chunks, since it carries unfinished bytes from one to the next.
// finish then turns a leftover beginning into a replacement character.
std::string decodeChunks(const std::vector<std::string_view>& chunks) {
  Utf8StreamDecoder decoder;
  std::string out;
  for (auto chunk : chunks) decoder.decode(chunk, out);
  decoder.finish(out);
  return out;
}

TEST(Utf8StreamDecoder, DecodesLikeAStreamingTextDecoder) {
  struct Case {
    std::string_view name, bytes;
    // An owning string, because several rows build it by joining temporaries that a view would
    // outlive.
    std::string want;
  };
  const std::string r(R);
  // Some literals are split because a hex escape takes in every hex digit after it: "\x80b" would
  // be read as one escape. In the overlong row, 80 cannot follow E0, so E0 is replaced alone and
  // both 80 bytes after it too, making three.
  for (const auto& c : std::initializer_list<Case>{
           {"ASCII", "plain text, long enough for the fast path\n",
            "plain text, long enough for the fast path\n"},
           {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
            "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
           {"bytes that begin nothing",
            "a\x80"
            "b\xC0\xC1\xF5\xFF",
            "a" + r + "b" + r + r + r + r},
           {"overlong forms and surrogates, one replacement per byte",
            "\xE0\x80\x80|\xED\xA0\x80|\xF0\x80\x80\x80", r + r + r + "|" + r + r + r + "|" + r + r + r + r},
           {"past U+10FFFF", "\xF4\x90\x80\x80\xF4\x8F\xBF\xBF", r + r + r + r + "\xF4\x8F\xBF\xBF"},
           {"a cut character is one replacement, the next byte read again",
            "\xE2\x82"
            "A\xF0\x9F\x98\n",
            r + "A" + r + "\n"},
           {"unfinished at the end", "ok\xF0\x9F\x98", "ok" + r},
           {"only the first byte order mark is dropped",
            "\xEF\xBB\xBF"
            "a\xEF\xBB\xBF",
            "a\xEF\xBB\xBF"},
       }) {
    EXPECT_EQ(decodeChunks({c.bytes}), c.want) << c.name;
    // The empty chunk in the middle must neither end a pending character nor count as the start of
    // the stream.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut)
      EXPECT_EQ(decodeChunks({c.bytes.substr(0, cut), "", c.bytes.substr(cut)}), c.want)
          << c.name << ", cut " << cut;
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) bytes.push_back(c.bytes.substr(i, 1));
    EXPECT_EQ(decodeChunks(bytes), c.want) << c.name << ", byte by byte";
  }
}

TEST(Utf8StreamDecoder, WaitsForTheRestOfACharacter) {
  Utf8StreamDecoder decoder;
  std::string out;
  decoder.decode("a\xE2\x82", out);
  EXPECT_EQ(out, "a");
  decoder.decode("\xAC", out);
  EXPECT_EQ(out, "a\xE2\x82\xAC");
}

}  // namespace
}  // namespace tavrel
