#include "core/chat/answer/streaming_bubble.hpp"

#include <gtest/gtest.h>

#include <map>

#include "core/markdown/markdown_html.hpp"

namespace tavrel {
namespace {

// What the view holds: the block slices it was sent, and the bubble drawn from them.
struct ViewOfBubble {
  std::map<std::string, json> slices;
  int sent = 0;

  std::string draw(StreamingBubble::Frame frame) {
    for (auto& [name, value] : frame.newSlices) {
      EXPECT_FALSE(slices.contains(name)) << name << " was sent twice";
      slices[name] = std::move(value);
      ++sent;
    }
    std::string html;
    for (const auto& block : frame.bubble)
      html += block.is_number() ? slices.at(frame.settledSlices + block.dump())["html"].get<std::string>()
                                : block["html"].get<std::string>();
    return html;
  }
};

const std::string kAnswer =
    "# Orders\n\nOrders rose by **4%**.\n\n- North: 412\n- South: 388\n\n| Region | Orders |\n|--|--:|\n"
    "| North | 412 |\n\n```sql\nSELECT 1;\n```\n\n> Provisional.\n\nThat is all.\n";

TEST(StreamingBubble, SettledBlocksGoOutOnceAndTheBubbleAlwaysShowsTheWholeAnswer) {
  StreamingBubble bubble;
  ViewOfBubble view;
  for (std::size_t n = 1; n <= kAnswer.size(); n += 3) {
    const auto prefix = kAnswer.substr(0, n);
    ASSERT_EQ(view.draw(bubble.update(prefix)), renderMarkdown(prefix)) << "at " << n;
  }
  EXPECT_EQ(view.draw(bubble.update(kAnswer)), renderMarkdown(kAnswer));
  EXPECT_GE(view.sent, 5) << "the leading blocks travel in slices of their own";
  const auto last = bubble.update(kAnswer);
  EXPECT_TRUE(last.newSlices.empty());
  EXPECT_TRUE(last.bubble.back().is_object()) << "the last block may still grow";

  // A snapshot that does not extend the text starts over, under new names.
  EXPECT_EQ(view.draw(bubble.update("# Orders\n\nRevised.\n\nMore to come")),
            renderMarkdown("# Orders\n\nRevised.\n\nMore to come"));

  // The end of the answer hands back every slice it used; the next answer's names are new.
  const auto retired = bubble.reset();
  EXPECT_EQ(retired.size(), view.slices.size());
  const auto next = bubble.update(kAnswer);
  EXPECT_NE(next.settledSlices, last.settledSlices);
  EXPECT_EQ(view.draw(next), renderMarkdown(kAnswer));
}

}  // namespace
}  // namespace tavrel
